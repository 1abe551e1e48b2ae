#pragma once
// Rounding to a whole number with halves going to the even neighbour (0.5 -> 0, 1.5 -> 2,
// 2.5 -> 2), as ages in months and amounts in cents are rounded. Shared inside the unit.
// Pure; any thread; never throws.

#include <cmath>

namespace Textloom {

inline double RoundHalfEven(double Value) {
  const double Lower = std::floor(Value);
  const double Rest = Value - Lower;
  if (Rest > 0.5) return Lower + 1;
  if (Rest < 0.5) return Lower;
  return std::fmod(Lower, 2.0) == 0 ? Lower : Lower + 1;
}

}  // namespace Textloom
