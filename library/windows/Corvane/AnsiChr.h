#pragma once
// AnsiChr: the byte character of a byte value, for code that builds byte text from numbers.
// Pure; never throws.

#include "Bytewell/AnsiChar.h"

namespace Corvane {

// The byte character whose byte is Value (0..255).
Bytewell::AnsiChar AnsiChr(Bytewell::Byte Value) noexcept;

}  // namespace Corvane
