#pragma once
// Hexadecimal text: reading hex digits, and the hex text of a data block.
//
// Hex text of a data block (written by DataBlockToStringHex, read by StringHexToDataBlock):
//   byte 0      byte 1            byte N-1
//   [hi][lo]    [hi][lo]    ...   [hi][lo]          2N characters, nothing else
// each byte as exactly two hexadecimal digits, high nibble first, digits '0'..'9' and upper-case
// 'A'..'F'; no prefix, separator or terminator. The reader also accepts 'a'..'f'.
//
// Pure functions: any thread. Only StringHexToDataBlock raises (see there).

#include <cstdint>

#include "Bytewell/AnsiString.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

using Bytewell::AnsiString;

// The value of the two hex digits at P (P does not move): the first is the high nibble, the
// second the low one. A character that is no hex digit counts as 0, and the end of the text
// stops the reading: "4F" gives 79, "4" then the end gives 64, "G7" gives 7. nil gives 0.
std::uint8_t ExtractHexByte(PWideChar P);

// A hex number of up to eight digits: the text is trimmed, cut before the first character that
// is not '$' or a hex digit, a leading '$' dropped; of a longer number only the last eight
// digits count. "$1F" gives 31, "1G" gives 1, "  0xff" gives 0 (the 'x' ends the digits).
std::uint32_t ExtractHexAsLongWord(const UnicodeString& Text);

// Writes the bytes of Hex into the Size bytes at Block and clears the rest of the block.
// Returns the count written, or -1 when Hex holds more bytes than the block (the block is then
// full and the rest of Hex ignored). Block must hold Size bytes. Raises Platform::Exception
// `Non Hex AnsiString (odd) in StringHexToDataBlock::"<Hex>"` for a text of odd length, writing
// nothing.
int StringHexToDataBlock(const UnicodeString& Hex, void* Block, int Size);

// The hex text of Count bytes at Block; empty for a Count below 1.
AnsiString DataBlockToStringHex(const void* Block, int Count);

}  // namespace Textloom
