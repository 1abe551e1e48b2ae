#pragma once
// Reading the value of a slash switch ("/" + key + ":" + value) from a command line.
// Pure function: any thread; nothing raises.

#include "Bytewell/AnsiChar.h"
#include "Bytewell/AnsiString.h"

namespace Textloom {

using Bytewell::AnsiChar;
using Bytewell::AnsiString;

// The longest switch value read, in bytes; a longer one reads as empty.
inline constexpr int MaxCommandLineValueLength = 255;

// The value of the first "/" + Key + ":" switch (Key compared exactly), up to the next blank
// or the end; empty when the switch is absent or its value is longer than
// MaxCommandLineValueLength. "prog /u:alice /p:x" with 'u' gives "alice".
AnsiString RecoverCommandLineValuePair(AnsiChar Key, const AnsiString& CommandLine);

}  // namespace Textloom
