#pragma once
// Small byte-text helpers shared by the unit's sources: trimming and case on byte strings
// through the run-time layer's UTF-16 routines (every byte is one code unit below 256, so the
// round trip is exact). Pure functions; nothing raises.

#include <cstdint>
#include <string>

#include "Bytewell/AnsiString.h"
#include "Bytewell/ByteText.h"
#include "Platform/PlatformText.h"

namespace KVDbGeneralObj {

using Bytewell::AnsiString;

inline AnsiString TrimA(const AnsiString& S) {
  return AnsiString(Platform::Trim(S.UnCompressedToUnicode()));
}
inline AnsiString UpperA(const AnsiString& S) { return S.UpperCase(); }
inline AnsiString FromText(const Platform::UnicodeString& S) { return AnsiString(S); }
inline AnsiString IntText(std::int64_t Value) { return AnsiString(std::to_string(Value).c_str()); }

}  // namespace KVDbGeneralObj
