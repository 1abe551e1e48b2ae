#pragma once
// PWideChar: the cursor of the UTF-16 text routines, a pointer to a character inside
// zero-terminated UTF-16 text (UnicodeString::c_str()), or nullptr ("nil").
//
// Cursor routines take it by reference, read from it, leave it on the first character they have
// not consumed and set it to nullptr when the text is used up; a nullptr on entry is an empty
// text. The cursor does not keep its text alive: the UnicodeString it points into must outlive
// it and must not change meanwhile.

#include "Platform/PlatformText.h"

namespace Textloom {

using Platform::UnicodeString;
using Platform::WideChar;

using PWideChar = const WideChar*;

}  // namespace Textloom
