/*
 * Checks the numeric array functions against results worked out by hand: extremes, totals, and
 * element-wise arithmetic between two arrays. Most cases sit at the edges, such as empty arrays,
 * rows of different lengths, and values at the 32-bit limits. Two ways of failing are told apart:
 * extremes and totals raise an exception, while CalculateArrays goes on past a failing element and
 * returns the collected text. The arrays are handles that can share a buffer, so some tests also
 * check which variables see a write.
 */
#include "Rowmill/ArrayArithmetic.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace Rowmill {
namespace {

TEST(ArrayExtremes, EmptyListsGiveTheFixedFallbacks) {
  EXPECT_EQ(MaxIntegerArrayVal({}), 2147483647);
  EXPECT_EQ(MaxLWordArrayVal({}), 2147483647u);
  EXPECT_EQ(MaxRealArrayVal({}), 1e15);
  EXPECT_EQ(MinRealArrayVal({}), 1e-15);
  EXPECT_EQ(MaxRealArrayVal(TArrayOfReal()), MaxValueReal);
}

TEST(ArrayExtremes, CompareSignedOrUnsignedByElementType) {
  EXPECT_EQ(MaxIntegerArrayVal(TArrayofInteger{-5, -7}), -5);
  // The lowest Integer is written as a subtraction because 2147483648 does not fit an int literal.
  // It must win as the only element, since the fallback is used for empty lists alone.
  EXPECT_EQ(MaxIntegerArrayVal(TArrayofInteger{-2147483647 - 1}), -2147483647 - 1);
  // Compared as signed values, 4294967295 would count as -1 and lose to 1.
  EXPECT_EQ(MaxLWordArrayVal(TArrayofLongWord{1, 4294967295u}), 4294967295u);
  EXPECT_EQ(MinLongValue(TArrayofLongWord{7}), 7u);
  EXPECT_EQ(MinLongValue(TArrayofLongWord{9, 4294967295u, 3, 8}), 3u);
  EXPECT_EQ(MaxRealArrayVal(TArrayOfReal{-1.5, -0.5, -3}), -0.5);
  EXPECT_EQ(MinRealArrayVal(TArrayOfReal{2, -4, 1}), -4);
}

TEST(ArrayExtremes, OpenListsTakePartOfAnArray) {
  const TArrayofInteger Values{1, 50, 3};
  // The span covers just the first element, so the 50 behind it must not be seen.
  EXPECT_EQ(MaxIntegerArrayVal(std::span<const std::int32_t>(Values.begin(), 1)), 1);
}

TEST(ArrayExtremes, MinLongValueOfAnEmptyArrayRaisesInsteadOfReadingPastIt) {
  try {
    // The check for an empty array comes before the search, whose fallback of 0 would look like a
    // real minimum.
    MinLongValue(TArrayofLongWord());
    FAIL() << "no exception";
  } catch (const Platform::ERangeError& E) {
    EXPECT_STREQ(E.what(), "Range check error");
  }
}

TEST(ArrayTotal, OneDimensionSums) {
  EXPECT_EQ(ArrayTotal(TArrayofInteger()), 0);
  EXPECT_EQ(ArrayTotal(TArrayofInteger{1, -4, 10}), 7);
  // The sum is checked after each element, so the order matters: here it runs -1, 2147483646,
  // 2147483647 and always fits. With 2147483647 and 1 first it would raise, although the total is
  // the same.
  EXPECT_EQ(ArrayTotal(TArrayofInteger{-1, 2147483647, 1}), 2147483647);
  EXPECT_EQ(ArrayTotal(TArrayofLongWord{4294967294u, 1}), 4294967295u);
}

// A total that does not fit 32 bits would be a plausible-looking wrong number.
TEST(ArrayTotal, TotalsThatDoNotFitRaiseInsteadOfWrapping) {
  EXPECT_THROW(ArrayTotal(TArrayofInteger{2147483647, 1}), Platform::ERangeError);
  EXPECT_THROW(ArrayTotal(TArrayofInteger{-2147483647 - 1, -1}), Platform::ERangeError);
  EXPECT_THROW(ArrayTotal(TArrayofLongWord{4294967295u, 2}), Platform::ERangeError);
  // One column is enough to fail the whole call: the first adds up to 1, the second to 2147483648.
  EXPECT_THROW(ArrayTotal(TTwoDArrayofInteger{{1, 2147483647}, {0, 1}}), Platform::ERangeError);
  EXPECT_THROW(ArrayTotal(TTwoDArrayofLongWord{{4294967295u}, {1, 9}}), Platform::ERangeError);
}

TEST(ArrayTotal, TwoDimensionsGiveColumnTotalsAsLongAsTheLongestRow) {
  // The sums start with two columns and grow to three at the last row: 1 + 10 + 100, 2 + 200, and
  // 300 alone.
  EXPECT_EQ(ArrayTotal(TTwoDArrayofInteger{{1, 2}, {10}, {100, 200, 300}}),
            (TArrayofInteger{111, 202, 300}));
  // A longer row before shorter ones, and empty rows anywhere.
  EXPECT_EQ(ArrayTotal(TTwoDArrayofInteger{{}, {1, 2, 3}, {}, {-1}, {5, 5}}),
            (TArrayofInteger{5, 7, 3}));
  EXPECT_EQ(ArrayTotal(TTwoDArrayofInteger()), TArrayofInteger());
  EXPECT_EQ(ArrayTotal(TTwoDArrayofInteger{{}, {}}).Length(), 0);
  EXPECT_EQ(ArrayTotal(TTwoDArrayofLongWord{{4294967290u}, {1, 9}}),
            (TArrayofLongWord{4294967291u, 9}));
}

TEST(ArrayTotal, TwoDimensionsLeaveTheTableAlone) {
  TTwoDArrayofInteger Table{{1}, {2, 3}};
  TArrayofInteger Totals = ArrayTotal(Table);
  // Rows are handles to buffers, so a result that reused a row's buffer would carry this 99 into
  // the table.
  Totals[0] = 99;
  EXPECT_EQ(Table, (TTwoDArrayofInteger{{1}, {2, 3}}));
}

// Real and Word hold the target expected after the operation; Errors is the text expected for both
// element types.
struct TCalcCase {
  TArraySign Operation;
  std::vector<double> Real;
  std::vector<std::uint32_t> Word;
  const char* Errors;
};

TEST(CalculateArrays, OperandLongerThanTargetForEveryOperation) {
  // All cases start from {10, 20} with operand {1, 2, 3}, so index 2 lies past the old length.
  // There asMinus stores the negated 3, which is 2^32 - 3 = 4294967293 as LongWord, and asDivide
  // reports an error and leaves the added 0.
  const TCalcCase Cases[] = {
      {asPlus, {11, 22, 3}, {11, 22, 3}, ""},
      {asMinus, {9, 18, -3}, {9, 18, 4294967293u}, ""},
      {asMult, {10, 40, 0}, {10, 40, 0}, ""},
      {asDivide, {10, 10, 0}, {10, 10, 0}, "CalculateArrays Error:2::Divide exceeds Array Size "},
      {AsCopy, {1, 2, 0}, {1, 2, 0}, ""},
  };
  for (const TCalcCase& Case : Cases) {
    SCOPED_TRACE(static_cast<int>(Case.Operation));
    TArrayOfReal Real{10, 20};
    EXPECT_EQ(CalculateArrays(Real, TArrayOfReal{1, 2, 3}, Case.Operation).ToStdString(),
              Case.Errors);
    EXPECT_EQ(Real, TArrayOfReal(Case.Real));
    TArrayofLongWord Word{10, 20};
    EXPECT_EQ(CalculateArrays(Word, TArrayofLongWord{1, 2, 3}, Case.Operation).ToStdString(),
              Case.Errors);
    EXPECT_EQ(Word, TArrayofLongWord(Case.Word));
  }
}

TEST(CalculateArrays, ElementsPastTheOperandAreNotTouched) {
  TArrayofLongWord Target{5, 6, 7};
  EXPECT_EQ(CalculateArrays(Target, TArrayofLongWord{1}, asPlus).ToStdString(), "");
  EXPECT_EQ(Target, (TArrayofLongWord{6, 6, 7}));
  // An empty operand means no steps at all, so even asMult leaves the target as it was.
  EXPECT_EQ(CalculateArrays(Target, TArrayofLongWord(), asMult).ToStdString(), "");
  EXPECT_EQ(Target, (TArrayofLongWord{6, 6, 7}));
}

TEST(CalculateArrays, ZeroDivisorIsReportedPerElementAndTheRestGoOn) {
  TArrayofLongWord Target{10, 20, 30, 40, 50};
  const auto Errors = CalculateArrays(Target, TArrayofLongWord{2, 0, 3, 0}, asDivide);
  // The heading appears once and the reports follow each other without a separator. Elements 1 and
  // 3 keep 20 and 40; element 4 has no divisor and stays 50.
  EXPECT_EQ(Errors.ToStdString(), "CalculateArrays Error:1::Division by zero3::Division by zero");
  EXPECT_EQ(Target, (TArrayofLongWord{5, 20, 10, 40, 50}));

  // Real division has no zero check: IEEE infinities and NaN, no report.
  TArrayOfReal Real{1, -1, 0};
  EXPECT_EQ(CalculateArrays(Real, TArrayOfReal{0, 0, 0}, asDivide).ToStdString(), "");
  EXPECT_EQ(Real[0], std::numeric_limits<double>::infinity());
  EXPECT_EQ(Real[1], -std::numeric_limits<double>::infinity());
  // NaN is unequal even to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(Real[2]));
}

TEST(CalculateArrays, ResultsThatDoNotFitAreReportedAndKeepTheirElement) {
  struct TCase {
    TArraySign Operation;
    std::vector<std::uint32_t> Result;
    const char* Errors;
  };
  // Each operation fails at a different index: 4294967295 + 1, then 1 - 2, then 70000 * 70000 =
  // 4900000000. The failing element keeps its old value while the other two are still computed.
  const TCase Cases[] = {
      {asPlus, {4294967295u, 3, 140000}, "CalculateArrays Error:0::Range check error"},
      {asMinus, {4294967294u, 1, 0}, "CalculateArrays Error:1::Range check error"},
      {asMult, {4294967295u, 2, 70000}, "CalculateArrays Error:2::Range check error"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(static_cast<int>(Case.Operation));
    TArrayofLongWord Target{4294967295u, 1, 70000};
    EXPECT_EQ(CalculateArrays(Target, TArrayofLongWord{1, 2, 70000}, Case.Operation).ToStdString(),
              Case.Errors);
    EXPECT_EQ(Target, TArrayofLongWord(Case.Result));
  }
}

TEST(CalculateArrays, WritesThroughSharedBuffersAndLengthensOnlyTheCallersVariable) {
  TArrayofLongWord Target{1, 2};
  const TArrayofLongWord Sharer = Target;
  CalculateArrays(Target, TArrayofLongWord{1, 1}, asPlus);
  EXPECT_EQ(Sharer, (TArrayofLongWord{2, 3}));  // same length: element writes are shared

  // The longer operand makes the target grow first, then 2 + 1 and 3 + 1 are stored, and the new
  // third element takes the operand's 1.
  CalculateArrays(Target, TArrayofLongWord{1, 1, 1}, asPlus);
  EXPECT_EQ(Target, (TArrayofLongWord{3, 4, 1}));
  EXPECT_EQ(Sharer, (TArrayofLongWord{2, 3}));  // lengthened: the target got its own buffer

  // An array combined with itself.
  CalculateArrays(Target, Target, asMult);
  // Operand and target share one buffer here, yet each element is read before it is overwritten
  // and not read again: 3 * 3, 4 * 4, 1 * 1.
  EXPECT_EQ(Target, (TArrayofLongWord{9, 16, 1}));
}

TEST(CalculateArrays, UnknownOperationChangesNothing) {
  TArrayofLongWord Target{1, 2};
  // The value 9 matches no case of the switch, so no element is written and no error is collected.
  // The lengths are equal on purpose: a longer operand would still lengthen the target with zeros.
  EXPECT_EQ(
      CalculateArrays(Target, TArrayofLongWord{5, 5}, static_cast<TArraySign>(9)).ToStdString(),
      "");
  EXPECT_EQ(Target, (TArrayofLongWord{1, 2}));
}

TEST(TByteSet, HoldsColumnNumbers) {
  // 255 is the highest column a byte can name and the last of the set's 256 bits.
  TByteSet Set{1, 255};
  EXPECT_TRUE(Set.Contains(1));
  EXPECT_TRUE(Set.Contains(255));
  EXPECT_FALSE(Set.Contains(0));
  Set.Exclude(1);
  Set.Exclude(255);
  EXPECT_TRUE(Set.IsEmpty());
  EXPECT_TRUE(TByteSet().IsEmpty());
}

}  // namespace
}  // namespace Rowmill
