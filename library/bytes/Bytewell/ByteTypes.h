#pragma once
// The plain value types the byte string layer is written in. UnicodeString and WideChar are
// the run-time layer's UTF-16 text types, named here so that byte text code reads in one voice.

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "Platform/PlatformText.h"

namespace Bytewell {

using Byte = std::uint8_t;
using Platform::UnicodeString;
using Platform::WideChar;

// Integral types other than bool: what a byte character or a byte may be made from. The low
// 8 bits are kept, so a WideChar U+0141 and the byte 65 give the same byte character.
template <class T>
concept ByteSource = std::is_integral_v<T> && !std::is_same_v<T, bool>;

}  // namespace Bytewell
