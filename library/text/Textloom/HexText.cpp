/*
 * Turns hex text into numbers and bytes, and bytes back into uppercase hex; both readers take two
 * characters at a time through ExtractHexByte.
 */
#include "Textloom/HexText.h"

#include <string>

#include "Platform/Exception.h"
#include "Platform/HexDigit.h"
#include "Platform/PlatformText.h"

namespace Textloom {
std::uint8_t ExtractHexByte(PWideChar P) {
  if (P == nullptr) return 0;
  unsigned Value = 0;
  for (int I = 0; I < 2; ++I) {
    // The shift comes before the terminator test, so a lone "A" counts as the high digit and gives
    // 0xA0.
    if (I == 1) Value = (Value * 16) & 0xFF;
    if (P[I] == 0) break;
    const int Digit = Platform::HexDigitValue(P[I]);
    // A character that is no hex digit adds nothing, so "G5" gives 5 and raises no error.
    if (Digit > 0) Value += static_cast<unsigned>(Digit);
  }
  return static_cast<std::uint8_t>(Value);
}

std::uint32_t ExtractHexAsLongWord(const UnicodeString& Text) {
  UnicodeString Digits = Platform::Trim(Text);
  std::size_t End = 0;
  while (End < Digits.size() && (Digits[End] == u'$' || Platform::HexDigitValue(Digits[End]) >= 0))
    ++End;
  Digits.resize(End);
  if (!Digits.empty() && Digits[0] == u'$') Digits.erase(0, 1);
  // The zero goes in front to keep the value: "$1FF" becomes "01FF", which is 511.
  if (Digits.size() % 2 != 0) Digits.insert(0, 1, u'0');
  if (Digits.empty()) Digits = u"00";
  std::uint32_t Result = 0;
  for (std::size_t I = 0; I < Digits.size(); I += 2) {
    // Beyond eight digits the upper bytes are shifted out and the last eight remain.
    Result = (Result << 8) + ExtractHexByte(Digits.c_str() + I);
  }
  return Result;
}

int StringHexToDataBlock(const UnicodeString& Hex, void* Block, int Size) {
  if (Hex.size() % 2 != 0) {
    throw Platform::Exception("Non Hex AnsiString (odd) in StringHexToDataBlock::\"" +
                              Platform::UnicodeToUtf8(Hex) + "\"");
  }
  auto* Bytes = static_cast<std::uint8_t*>(Block);
  int Written = 0;
  int Result = 0;
  for (std::size_t I = 0; I < Hex.size(); I += 2) {
    if (Written < Size) {
      Bytes[Written++] = ExtractHexByte(Hex.c_str() + I);
      Result = Written;
    } else {
      // Surplus text turns the result into -1, yet the first Size bytes are already stored.
      Result = -1;
    }
  }
  // "0A0B" with Size 4 stores 0A 0B 00 00 and returns 2.
  for (int I = Written; I < Size; ++I) Bytes[I] = 0;
  return Result;
}

AnsiString DataBlockToStringHex(const void* Block, int Count) {
  if (Count < 1) return AnsiString();
  static constexpr char Digits[] = "0123456789ABCDEF";
  const auto* Bytes = static_cast<const std::uint8_t*>(Block);
  std::string Text;
  Text.reserve(static_cast<std::size_t>(Count) * 2);
  for (int I = 0; I < Count; ++I) {
    Text += Digits[Bytes[I] >> 4];
    Text += Digits[Bytes[I] & 15];
  }
  return AnsiString(std::string_view(Text));
}

}  // namespace Textloom
