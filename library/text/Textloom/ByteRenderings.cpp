/*
 * Renders byte strings as printable text in three forms: dotted hex, a readable mix of characters
 * and escapes, and hex words. Each form walks the input once and appends to a new string, so empty
 * input gives an empty result.
 */
#include "Textloom/ByteRenderings.h"

namespace Textloom {
namespace {

constexpr char UpperHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(AnsiString& Text, Bytewell::Byte B) {
  Text += UpperHexDigits[B >> 4];
  Text += UpperHexDigits[B & 15];
}

}  // namespace

AnsiString BytesAsDottedHex(const AnsiString& Bytes) {
  AnsiString Result;
  for (unsigned char B : Bytes.View()) {
    AppendHexByte(Result, B);
    Result += '.';
  }
  return Result;
}

AnsiString BytesAsReadableText(const AnsiString& Bytes) {
  AnsiString Result;
  for (unsigned char B : Bytes.View()) {
    const bool TopBit = B >= 0x80;
    // The top bit is split off: 0xC1 leaves 0x41 and gives "A!", while 0x81 leaves 1 and gives
    // "[81]".
    const unsigned char L = B & 0x7F;
    if (L >= 32 && L <= 126) {
      Result += static_cast<char>(L);
      if (TopBit) Result += '!';
    } else if (TopBit) {
      Result += '[';
      AppendHexByte(Result, B);
      Result += ']';
    } else if (L >= 1 && L <= 31) {
      Result += "(^";
      Result += static_cast<char>(L + 64);
      Result += ')';
    } else {
      // Only 0 and 127 get here, as "[00]" and "[7F]".
      Result += '[';
      AppendHexByte(Result, L);
      Result += ']';
    }
  }
  return Result;
}

AnsiString WordsAsColonHex(const AnsiString& Bytes) {
  AnsiString Result;
  const std::string_view View = Bytes.View();
  for (std::size_t I = 0; I < View.size(); I += 2) {
    // Past the last byte of an odd text stands the terminating zero: the high byte is 0.
    const auto High = I + 1 < View.size() ? static_cast<unsigned char>(View[I + 1]) : 0;
    // The second byte goes first, so bytes 34 12 read "1234:" and a lone 61 reads "0061:".
    AppendHexByte(Result, static_cast<Bytewell::Byte>(High));
    AppendHexByte(Result, static_cast<unsigned char>(View[I]));
    Result += ':';
  }
  return Result;
}

}  // namespace Textloom
