#pragma once
// Integer division that never traps. A zero divisor raises EDivByZero with SDivByZero instead
// of the processor's fault, and the one quotient that does not fit its type (the smallest
// signed value divided by -1) raises ERangeError instead of faulting or wrapping.
// Pure functions; any thread.

#include <concepts>
#include <limits>

#include "Platform/Exception.h"

namespace Platform {

inline constexpr const char* SDivByZero = "Division by zero";

inline constexpr const char* SIntOverflow = "Range check error";

// Left div Right, truncated toward zero; raises EDivByZero when Right is 0.
template <std::integral T>
T IntDiv(T Left, T Right) {
  if (Right == 0) throw EDivByZero(SDivByZero);
  if constexpr (std::is_signed_v<T>)
    if (Left == std::numeric_limits<T>::min() && Right == -1) throw ERangeError(SIntOverflow);
  return static_cast<T>(Left / Right);
}

}  // namespace Platform
