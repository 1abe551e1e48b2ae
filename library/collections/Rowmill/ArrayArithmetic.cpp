#include "Rowmill/ArrayArithmetic.h"

#include <string>
#include <vector>

#include "Platform/Exception.h"
#include "Rowmill/CheckedArithmetic.h"

namespace Rowmill {
namespace {

using Bytewell::AnsiString;

// The first element that no later element beats; Fallback for an empty list.
template <class T, class TBeats>
T Extreme(std::span<const T> Arr, T Fallback, TBeats Beats) {
  if (Arr.empty()) return Fallback;
  T Result = Arr[0];
  for (const T& Value : Arr.subspan(1))
    if (Beats(Value, Result)) Result = Value;
  return Result;
}

std::int32_t Add(std::int32_t L, std::int32_t R) { return CheckedAdd(L, R); }
std::uint32_t Add(std::uint32_t L, std::uint32_t R) { return CheckedAdd(L, R); }
double Add(double L, double R) { return L + R; }
std::uint32_t Sub(std::uint32_t L, std::uint32_t R) { return CheckedSub(L, R); }
double Sub(double L, double R) { return L - R; }
std::uint32_t Mul(std::uint32_t L, std::uint32_t R) { return CheckedMul(L, R); }
double Mul(double L, double R) { return L * R; }
std::uint32_t Div(std::uint32_t L, std::uint32_t R) { return CheckedDiv(L, R); }
double Div(double L, double R) { return L / R; }
// The negated operand stored past the target's old length is its 32-bit two's complement
// (2^32 - x; 0 stays 0): callers of the LongWord form read it that way, so this one value
// is taken modulo 2^32 rather than refused.
std::uint32_t Neg(std::uint32_t Value) { return 0u - Value; }
double Neg(double Value) { return -Value; }

template <class T>
T Total(const TSharedArray<T>& Arr) {
  T Sum{};
  for (const T& Value : Arr) Sum = Add(Sum, Value);
  return Sum;
}

template <class T>
TSharedArray<T> ColumnTotals(const TSharedArray<TSharedArray<T>>& Arr) {
  std::vector<T> Sums;
  for (const TSharedArray<T>& Row : Arr) {
    if (Sums.size() < static_cast<std::size_t>(Row.Length()))
      Sums.resize(static_cast<std::size_t>(Row.Length()));
    for (int J = 0; J < Row.Length(); ++J)
      Sums[static_cast<std::size_t>(J)] = Add(Sums[static_cast<std::size_t>(J)], Row[J]);
  }
  return TSharedArray<T>(std::move(Sums));
}

template <class T>
AnsiString Calculate(TSharedArray<T>& Target, const TSharedArray<T>& Operand,
                     TArraySign Operation) {
  // Operand is a handle of its own (taken by value), so lengthening Target cannot change it
  // even when both were the same array.
  const int OldLength = Target.Length();
  const int Count = Operand.Length();
  if (OldLength < Count) Target.SetLength(Count);
  std::string Errors;
  for (int I = 0; I < Count; ++I) {
    try {
      const bool Inside = I < OldLength;
      switch (Operation) {
        case asPlus:
          Target[I] = Inside ? Add(Target[I], Operand[I]) : Operand[I];
          break;
        case asMinus:
          Target[I] = Inside ? Sub(Target[I], Operand[I]) : Neg(Operand[I]);
          break;
        case asMult:
          Target[I] = Inside ? Mul(Target[I], Operand[I]) : T{};
          break;
        case asDivide:
          if (!Inside) throw Platform::Exception("Divide exceeds Array Size ");
          Target[I] = Div(Target[I], Operand[I]);
          break;
        case AsCopy:
          // Past the old length the zero added above stays: the operand is not copied there.
          if (Inside) Target[I] = Operand[I];
          break;
      }
    } catch (const Platform::Exception& E) {
      // One failing element must not stop the others; the caller reads the collected text.
      if (Errors.empty()) Errors = "CalculateArrays Error:";
      Errors += std::to_string(I) + "::" + E.Message();
    }
  }
  return AnsiString(std::string_view(Errors));
}

}  // namespace

std::int32_t MaxIntegerArrayVal(std::span<const std::int32_t> Arr) {
  return Extreme(Arr, std::int32_t{2147483647},
                 [](std::int32_t V, std::int32_t R) { return V > R; });
}
std::uint32_t MaxLWordArrayVal(std::span<const std::uint32_t> Arr) {
  return Extreme(Arr, std::uint32_t{2147483647},
                 [](std::uint32_t V, std::uint32_t R) { return V > R; });
}
double MaxRealArrayVal(std::span<const double> Arr) {
  return Extreme(Arr, MaxValueReal, [](double V, double R) { return V > R; });
}
double MinRealArrayVal(std::span<const double> Arr) {
  return Extreme(Arr, MinValueReal, [](double V, double R) { return V < R; });
}
std::uint32_t MinLongValue(const TArrayofLongWord& Arr) {
  if (Arr.IsEmpty()) throw Platform::ERangeError("Range check error");
  return Extreme(std::span<const std::uint32_t>(Arr.begin(), Arr.end()), std::uint32_t{0},
                 [](std::uint32_t V, std::uint32_t R) { return V < R; });
}

std::int32_t ArrayTotal(const TArrayofInteger& Arr) { return Total(Arr); }
std::uint32_t ArrayTotal(const TArrayofLongWord& Arr) { return Total(Arr); }
TArrayofInteger ArrayTotal(const TTwoDArrayofInteger& Arr) { return ColumnTotals(Arr); }
TArrayofLongWord ArrayTotal(const TTwoDArrayofLongWord& Arr) { return ColumnTotals(Arr); }

AnsiString CalculateArrays(TArrayofLongWord& Target, TArrayofLongWord Operand,
                           TArraySign Operation) {
  return Calculate(Target, Operand, Operation);
}
AnsiString CalculateArrays(TArrayOfReal& Target, TArrayOfReal Operand, TArraySign Operation) {
  return Calculate(Target, Operand, Operation);
}

}  // namespace Rowmill
