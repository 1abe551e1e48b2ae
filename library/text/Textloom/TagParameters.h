#pragma once
// Reading one parameter (name=value) of a markup tag's text, such as «a href='Page.htm'
// class=x». A value stands between double quotes or apostrophes, or runs to the next blank.
// Pure function: any thread; nothing raises.

#include "Bytewell/AnsiString.h"

namespace Textloom {

using Bytewell::AnsiString;

// The value of the parameter Name (at least 2 characters; letters compared without case) in
// the tag text, in its own letter case; empty when the tag has no such parameter or its value
// is empty. The name counts only at the start of the text or after a blank, LF, CR, double
// quote or apostrophe, so "class" is not found in "subclass=y"; blanks may stand around the
// "=". An unclosed quote runs to the end of the text.
AnsiString RecoverTagParameter(const AnsiString& Tag, const AnsiString& Name);

}  // namespace Textloom
