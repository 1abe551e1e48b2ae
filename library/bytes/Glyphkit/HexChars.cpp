/*
 * Turns hexadecimal digits into numbers: StrToHexChar builds a code from what HexChar gives for
 * each character and answers "?" where HexChar raises.
 */
#include "Glyphkit/HexChars.h"

#include "Platform/Exception.h"
#include "Platform/HexDigit.h"

namespace Glyphkit {

std::uint8_t HexChar(WideChar C) {
  if (const int Value = Platform::HexDigitValue(C); Value >= 0)
    return static_cast<std::uint8_t>(Value);
  throw Platform::Exception(Platform::UnicodeToUtf8(UnicodeString(1, C)) + " is not in Hex");
}

WideChar StrToHexChar(const UnicodeString& S) {
  if (S.empty() || S.size() > 4) return u'?';
  std::uint16_t V = 0;
  for (WideChar C : S) {
    try {
      // At most four digits get here, so V stays within 16 bits: "20AC" runs 0x2, 0x20, 0x20A,
      // 0x20AC.
      V = static_cast<std::uint16_t>(V * 16 + HexChar(C));
    } catch (const Platform::Exception&) {
      return u'?';  // a character that is no digit makes the whole code unreadable
    }
  }
  return static_cast<WideChar>(V);
}

}  // namespace Glyphkit
