#pragma once
// The header a string reports about itself: code-page mark, bytes per character, reference
// count and length. Byte strings carry the default byte code page (0), UTF-16 text 1200.
// Pure functions; any thread.

#include <cstdint>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace Glyphkit {

using Bytewell::AnsiString;
using Platform::UnicodeString;

struct StrCodeInfoRec {
  std::uint16_t CodePage;       // 0 default byte code page, 65001 UTF-8, 1200 UTF-16
  std::uint16_t ElementLength;  // bytes per character: 1 or 2
  std::int32_t RefCount;        // holders of the string's buffer; informative only
  std::int32_t Length;          // characters
};
using PStrCodeInfoRec = StrCodeInfoRec*;

inline constexpr std::uint16_t CP_ACP = 0;
inline constexpr std::uint16_t CP_UTF8 = 65001;
inline constexpr std::uint16_t CP_UTF16 = 1200;

// The header of an empty string.
inline constexpr StrCodeInfoRec NullStrCodeInfo{0, 0, 0, 0};

// NullStrCodeInfo for an empty string; otherwise the string's header. A length beyond the
// 32-bit range is reported as the largest 32-bit value.
StrCodeInfoRec StrCodeInfo(const AnsiString& S);
StrCodeInfoRec StrCodeInfo(const UnicodeString& S);

}  // namespace Glyphkit
