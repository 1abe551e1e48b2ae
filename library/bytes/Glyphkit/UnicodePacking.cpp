/*
 * Packs UTF-16 code units into byte pairs, low byte first, and unpacks them again, also for whole
 * string lists. The bytes are put together by shifts, so the result does not depend on the
 * machine's byte order.
 */
#include "Glyphkit/UnicodePacking.h"

#include <cstdint>

namespace Glyphkit {

AnsiString UnicodeAsAnsi(const UnicodeString& Text) {
  AnsiString Result;
  if (Text.empty()) return Result;
  Result.SetStrLength(static_cast<int>(Text.size() * 2));
  auto* Out = static_cast<std::uint8_t*>(Result.Pointer());
  for (char16_t Unit : Text) {
    *Out++ = static_cast<std::uint8_t>(Unit & 0xFF);
    *Out++ = static_cast<std::uint8_t>(Unit >> 8);
  }
  return Result;
}

UnicodeString AnsiAsUnicode(const AnsiString& Bytes) {
  const auto Count = static_cast<std::size_t>(Bytes.GetLength());
  UnicodeString Result;
  if (Count == 0) return Result;
  const auto* In = static_cast<const std::uint8_t*>(Bytes.Pointer());
  // Rounds up so that an odd last byte gets its own unit: 3 bytes give 2 units.
  Result.resize((Count + 1) / 2);
  for (std::size_t I = 0; I < Result.size(); ++I) {
    const std::uint8_t High = 2 * I + 1 < Count ? In[2 * I + 1] : 0;
    Result[I] = static_cast<char16_t>(In[2 * I] | High << 8);
  }
  return Result;
}

// Source and Dest must be different lists: Count is read again on each pass, so items added to
// Source would lengthen the loop.
void RecoverAnsiAsUnicodeListToUnicodeList(const Platform::TStrings& Source,
                                           Platform::TStrings& Dest) {
  for (int I = 0; I < Source.Count(); ++I)
    Dest.AddObject(AnsiAsUnicode(AnsiString(Source.Strings(I))), Source.Objects(I));
}

void CopyMemoryKV(void*, const void*, int) {}

}  // namespace Glyphkit
