#pragma once
// CutColonNumber: takes a trailing ":number" off a text such as "Port:8080".
// Pure: any thread; raises nothing of its own.

#include "Bytewell/AnsiString.h"

namespace Textloom {

using Bytewell::AnsiString;

// Without a ":" in Text: 0, and Text stays as it is. Otherwise Text keeps only what stands
// before the first ":", and the result is the number written after it (of that, at most 99
// characters are read; a text that is no number, such as "8080x", gives 0). "Port:8080"
// gives 8080 and leaves "Port".
int CutColonNumber(AnsiString& Text);

}  // namespace Textloom
