/*
 * Packs integers into little-endian byte strings and reads them back by shifting, so the result
 * does not depend on the machine's byte order; two further helpers measure byte text.
 */
#include "Textloom/ByteConversions.h"

#include "Bytewell/ByteText.h"
#include "Platform/Exception.h"

namespace Textloom {

AnsiString U8A(const UnicodeString& Text) { return AnsiString(Text); }

AnsiString A8U(const AnsiString& Text) { return Text; }

AnsiString AsAnsi(std::uint16_t Value) {
  return AnsiString{static_cast<Bytewell::Byte>(Value & 0xFF),
                    static_cast<Bytewell::Byte>(Value >> 8)};
}

AnsiString AsAnsi(std::uint32_t Value, int Count) {
  if (Count < 1 || Count > 4) return AnsiString();
  // Count 4 is excluded first because shifting a 32-bit value by 32 is undefined. For Count 2 the
  // limit is 65536, so 65535 still fits.
  if (Count < 4 && Value >= (std::uint32_t{1} << (8 * Count)))
    throw Platform::ERangeError("AsAnsi Overload");
  AnsiString Result;
  for (int I = 0; I < Count; ++I) Result += static_cast<Bytewell::Byte>((Value >> (8 * I)) & 0xFF);
  return Result;
}

AnsiString AsAnsi(std::int32_t Value, int Count) {
  return AsAnsi(static_cast<std::uint32_t>(Value), Count);
}

std::int32_t ValFromAnsi(const PAnsiChar& P, int Count) {
  if (Count < 1 || Count > 4 || P.IsNil()) return 0;
  std::uint32_t Value = 0;
  for (int I = 0; I < Count; ++I)
    Value |= static_cast<std::uint32_t>(static_cast<Bytewell::Byte>(P[I])) << (8 * I);
  return static_cast<std::int32_t>(Value);
}

int PAnsiChrLen(const PAnsiChar& P) { return Bytewell::StrLen(P); }

int StarQuestionFilterLength(const AnsiString& Filter) {
  // The index is tested before the byte is read, so "**" steps 1, 0, -1 and stops there.
  int I = Filter.LastChar();
  while (I >= 0 && (Filter[I] == '*' || Filter[I] == '?')) --I;
  return I;
}

}  // namespace Textloom
