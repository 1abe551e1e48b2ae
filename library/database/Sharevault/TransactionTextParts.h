#pragma once
// Pieces shared by the builders and readers of transaction texts: numbers as decimal text, the
// way they travel unless a size record or a serial form says otherwise. Pure functions:
// thread-safe, nothing throws.

#include <cstdint>

#include "Bytewell/AnsiString.h"

namespace Sharevault {

// The plain decimal text of Value: no leading zeros, "-" for negatives.
Bytewell::AnsiString TxnDecimal(std::int64_t Value);
// A number read from a peer's decimal text; Default when the text is not a 32-bit integer.
std::int32_t TxnDecimalOr(const Bytewell::AnsiString& Text, std::int32_t Default);

}  // namespace Sharevault
