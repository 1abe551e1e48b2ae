#pragma once
// 32-bit integer arithmetic of the array routines: sums, differences and products wrap
// around on overflow (modulo 2^32) instead of raising, and are worked out on the unsigned
// type so that a signed overflow is never undefined behaviour. Division is Platform::IntDiv:
// a zero divisor raises EDivByZero, it never traps. Pure functions; any thread.

#include <concepts>
#include <type_traits>

#include "Platform/IntDivision.h"

namespace Rowmill {

template <std::integral T>
T WrapAdd(T Left, T Right) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(static_cast<U>(Left) + static_cast<U>(Right)));
}

template <std::integral T>
T WrapSub(T Left, T Right) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(static_cast<U>(Left) - static_cast<U>(Right)));
}

template <std::integral T>
T WrapMul(T Left, T Right) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(static_cast<U>(Left) * static_cast<U>(Right)));
}

template <std::integral T>
T WrapNeg(T Value) {
  return WrapSub(T{0}, Value);
}

}  // namespace Rowmill
