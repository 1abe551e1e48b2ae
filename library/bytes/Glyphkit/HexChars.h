#pragma once
// Hexadecimal character codes, as HTML and percent-encoded text write them.
// Pure functions; any thread.

#include <cstdint>

#include "Platform/PlatformText.h"

namespace Glyphkit {

using Platform::UnicodeString;
using Platform::WideChar;

// The value 0 to 15 of the hexadecimal digit C (0-9, A-F, a-f). Any other character raises
// Platform::Exception with the message C + " is not in Hex".
std::uint8_t HexChar(WideChar C);

// The character whose code S gives as 1 to 4 hexadecimal digits; "?" when S is empty, longer
// than 4 characters or holds a character that is not a hexadecimal digit.
WideChar StrToHexChar(const UnicodeString& S);

}  // namespace Glyphkit
