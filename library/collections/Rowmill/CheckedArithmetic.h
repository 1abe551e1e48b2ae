#pragma once
// 32-bit integer arithmetic of the array routines. A sum, difference or product that does not
// fit its type raises Platform::ERangeError ("Range check error") instead of wrapping around,
// so a total, a count or a merged table is never silently wrong. Division is Platform::IntDiv
// (a zero divisor raises EDivByZero, it never traps), except that the one signed quotient that
// does not fit (the smallest value divided by -1) raises ERangeError as well. Pure functions;
// any thread.

#include <concepts>
#include <limits>
#include <type_traits>

#include "Platform/Exception.h"
#include "Platform/IntDivision.h"

namespace Rowmill {

[[noreturn]] inline void ThrowOverflow() { throw Platform::ERangeError("Range check error"); }

template <std::integral T>
T CheckedAdd(T Left, T Right) {
  T Result;
  if (__builtin_add_overflow(Left, Right, &Result)) ThrowOverflow();
  return Result;
}

template <std::integral T>
T CheckedSub(T Left, T Right) {
  T Result;
  if (__builtin_sub_overflow(Left, Right, &Result)) ThrowOverflow();
  return Result;
}

template <std::integral T>
T CheckedMul(T Left, T Right) {
  T Result;
  if (__builtin_mul_overflow(Left, Right, &Result)) ThrowOverflow();
  return Result;
}

template <std::integral T>
T CheckedDiv(T Left, T Right) {
  if constexpr (std::is_signed_v<T>)
    if (Left == std::numeric_limits<T>::min() && Right == -1) ThrowOverflow();
  return Platform::IntDiv(Left, Right);
}

}  // namespace Rowmill
