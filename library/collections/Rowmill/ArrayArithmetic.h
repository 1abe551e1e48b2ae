#pragma once
// Computing over numeric arrays: largest and smallest values, totals, and element-wise
// arithmetic of two arrays. Also the operation type TArraySign and the column set TByteSet
// that the keyed merge ("Rowmill/ArrayMerge.h") takes. Stateless; any thread, as long as no
// other thread changes the arrays meanwhile.
//
// Integer arithmetic is 32-bit and never wraps around silently: a result that does not fit
// raises Platform::ERangeError ("Range check error"), which ArrayTotal passes on and
// CalculateArrays reports for the element. Integer division by zero raises
// Platform::EDivByZero ("Division by zero"); it never traps.
// Open lists (std::span) take any array of the element type or a part of one.

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "Bytewell/AnsiString.h"
#include "Rowmill/ArrayTypes.h"

namespace Rowmill {

// The element operation, in this order (the values are part of the interface).
enum TArraySign : std::uint8_t { asPlus = 0, asMinus = 1, asMult = 2, asDivide = 3, AsCopy = 4 };

// A set of column numbers 0 to 255. TByteSet{1, 3} holds the columns 1 and 3.
class TByteSet {
 public:
  TByteSet() = default;
  TByteSet(std::initializer_list<std::uint8_t> Columns) {
    for (std::uint8_t Column : Columns) Include(Column);
  }
  void Include(std::uint8_t Column) { FColumns.set(Column); }
  void Exclude(std::uint8_t Column) { FColumns.reset(Column); }
  bool Contains(std::uint8_t Column) const { return FColumns.test(Column); }
  bool IsEmpty() const { return FColumns.none(); }

 private:
  std::bitset<256> FColumns;
};

// What the real extremes give for an empty list. MinValueReal is a small positive number.
inline constexpr double MaxValueReal = 1e15;
inline constexpr double MinValueReal = 1e-15;

// The largest (smallest) element; the first of equal extremes. Signed comparison for Integer,
// unsigned for LongWord. An empty list gives 2147483647 from both integer maxima (not
// 4294967295 for LongWord), MaxValueReal from MaxRealArrayVal and MinValueReal from
// MinRealArrayVal.
std::int32_t MaxIntegerArrayVal(std::span<const std::int32_t> Arr);
std::uint32_t MaxLWordArrayVal(std::span<const std::uint32_t> Arr);
double MaxRealArrayVal(std::span<const double> Arr);
double MinRealArrayVal(std::span<const double> Arr);
// The smallest element. An empty array has none: raises Platform::ERangeError
// ("Range check error").
std::uint32_t MinLongValue(const TArrayofLongWord& Arr);

// The sum of all elements; 0 for an empty array. A sum that does not fit raises ERangeError.
std::int32_t ArrayTotal(const TArrayofInteger& Arr);
std::uint32_t ArrayTotal(const TArrayofLongWord& Arr);
// Column totals: element j is the sum of the j-th elements of the rows that have one. The
// result is as long as the longest row; an empty table (or one of empty rows) gives an empty
// result. A column total that does not fit raises ERangeError.
TArrayofInteger ArrayTotal(const TTwoDArrayofInteger& Arr);
TArrayofLongWord ArrayTotal(const TTwoDArrayofLongWord& Arr);

// Target[i] := Target[i] <op> Operand[i] for every index i of Operand. Target (the caller's
// variable) is first lengthened with zeros to Operand's length when shorter; past Target's
// old length asPlus stores Operand[i], asMinus its negation (for LongWord 2^32 - Operand[i]),
// asMult 0, AsCopy leaves the 0, and asDivide fails with "Divide exceeds Array Size ".
// Elements past Operand's length are not touched. LongWord division is unsigned integer
// division and fails on a zero divisor; a LongWord sum, difference or product that does not
// fit 32 bits fails with "Range check error". Double arithmetic follows IEEE (a zero divisor
// gives an infinity or NaN).
// Nothing is raised: each failing element keeps its old value and is reported in the result,
// "CalculateArrays Error:" followed, per failure, by the index, "::" and the message, e.g.
// "CalculateArrays Error:2::Divide exceeds Array Size ". Empty when every element succeeded.
Bytewell::AnsiString CalculateArrays(TArrayofLongWord& Target, TArrayofLongWord Operand,
                                     TArraySign Operation);
Bytewell::AnsiString CalculateArrays(TArrayOfReal& Target, TArrayOfReal Operand,
                                     TArraySign Operation);

}  // namespace Rowmill
