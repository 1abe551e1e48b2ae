#pragma once
// Bytes as UTF-16 text, one code unit per byte value.

#include <cstdint>
#include <string_view>

#include "Platform/PlatformText.h"

namespace Textloom {

inline Platform::UnicodeString WidenBytes(std::string_view Bytes) {
  Platform::UnicodeString Result;
  Result.reserve(Bytes.size());
  for (const char C : Bytes) Result += static_cast<char16_t>(static_cast<std::uint8_t>(C));
  return Result;
}

}  // namespace Textloom
