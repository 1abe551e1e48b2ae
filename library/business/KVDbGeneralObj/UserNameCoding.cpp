/*
 * Derives a four-byte key from an object number and XORs names with it, one operation serving both
 * directions because a second XOR with the same key restores the text.
 */
#include "KVDbGeneralObj/UserNameCoding.h"

#include <string>

#include "Cipherpad/Scrambler.h"

namespace KVDbGeneralObj {

namespace {

constexpr std::uint32_t KeyWordBound = 0x10000000;
constexpr std::uint32_t KeyWordMask = 0x5A5AA5A5;

}  // namespace

std::uint32_t ObjectKeyWord(std::int32_t AObjectNumber) {
  // Numbers below 1 count as 1; a zero would stay zero under the multiplication and the loop would
  // never end.
  std::uint32_t W = AObjectNumber > 1 ? static_cast<std::uint32_t>(AObjectNumber) : 1;
  // W stays below 7 * 0x10000000, inside 32 bits.
  while (W < KeyWordBound) W *= 7;
  const std::uint32_t KeyWord = W ^ KeyWordMask;
  // Zero arises only when W equals the mask, and DecodeName takes a zero key word as having no
  // name to give.
  return KeyWord != 0 ? KeyWord : KeyWordMask;
}

Bytewell::AnsiString CodeName(const Bytewell::AnsiString& AName, std::uint32_t AKeyWord) {
  std::string Bytes = AName.ToStdString();
  const std::uint8_t Key[4] = {
      static_cast<std::uint8_t>(AKeyWord), static_cast<std::uint8_t>(AKeyWord >> 8),
      static_cast<std::uint8_t>(AKeyWord >> 16), static_cast<std::uint8_t>(AKeyWord >> 24)};
  Cipherpad::encrypt(Bytes.size(), Bytes.data(), 4, Key);
  return Bytewell::AnsiString(std::string_view(Bytes));
}

Bytewell::AnsiString DecodeName(const Bytewell::AnsiString& ACoded, std::uint32_t AKeyWord) {
  if (AKeyWord == 0 || ACoded.Length() > MaxCodedUserNameLength) return {};
  return CodeName(ACoded, AKeyWord);
}

}  // namespace KVDbGeneralObj
