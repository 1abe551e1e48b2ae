#pragma once
// The phonetic word of a character, for spelling codes out loud: "Alpha" for A or a, "Seven"
// for 7. The words are this system's own spellings ("Siera", "Xray", "Yankie").
// Pure function: any thread; never throws.

#include "Bytewell/AnsiChar.h"
#include "Bytewell/AnsiString.h"

namespace Textloom {

// The word of a digit or an ASCII letter (either case); the empty string for any other byte.
Bytewell::AnsiString PhonicForChar(Bytewell::AnsiChar C);

}  // namespace Textloom
