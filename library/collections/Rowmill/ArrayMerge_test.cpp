/*
 * Checks the row search and the table merge on small literal tables, comparing whole tables
 * afterwards so that unwanted changes show as well. Failure cases go through MessageOf, which
 * turns an exception into its text, and then look at what the tables hold, since work done before
 * a raise is kept.
 */
#include "Rowmill/ArrayMerge.h"

#include <string>

#include <gtest/gtest.h>

namespace Rowmill {
namespace {

// Only TException and types derived from it are caught; another exception type escapes and fails
// the test. When nothing is thrown, the returned text matches none of the expected messages.
template <class TException>
std::string MessageOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const TException& E) {
    return E.what();
  }
  return "no exception";
}

TEST(FindInsertArrayRow, FindsInsertsOrAnswersMinusOne) {
  TTwoDArrayofInteger Table{{1}, {3}};
  // Key 1 is passed, key 3 is larger and ends the scan, and without Insert the answer is -1 and
  // the table stays as it was.
  EXPECT_EQ(FindInsertArrayRow(Table, 2, 0, false, 1), -1);
  EXPECT_EQ(Table, (TTwoDArrayofInteger{{1}, {3}}));
  EXPECT_EQ(FindInsertArrayRow(Table, 3, 0, false, 1), 1);
  EXPECT_EQ(FindInsertArrayRow(Table, 2, 0, true, 1), 1);
  EXPECT_EQ(Table, (TTwoDArrayofInteger{{1}, {2}, {3}}));
  EXPECT_EQ(FindInsertArrayRow(Table, 9, 0, true, 1), 3);
  EXPECT_EQ(Table, (TTwoDArrayofInteger{{1}, {2}, {3}, {9}}));
}

TEST(FindInsertArrayRow, NewRowIsZeroButTheKeyAndLongEnoughForIt) {
  TTwoDArrayofInteger Table;
  // The requested length of 1 cannot hold key column 2, so the row gets max(1, 3) = 3 cells. The
  // next call asks for 5, which is enough and is used as is.
  EXPECT_EQ(FindInsertArrayRow(Table, 7, 2, true, 1), 0);
  EXPECT_EQ(Table, (TTwoDArrayofInteger{{0, 0, 7}}));
  EXPECT_EQ(FindInsertArrayRow(Table, 4, 2, true, 5), 0);
  EXPECT_EQ(Table, (TTwoDArrayofInteger{{0, 0, 4, 0, 0}, {0, 0, 7}}));
}

TEST(FindInsertArrayRow, KeysAtOrBelowTheFloorGoFirstAndAreNeverFound) {
  TTwoDArrayofInteger Table{{5}};
  // The scan starts with -200000000 as its last key seen and runs only while that is below Key, so
  // here no row is read and the position stays 0.
  EXPECT_EQ(FindInsertArrayRow(Table, -200000000, 0, false, 1), -1);
  EXPECT_EQ(FindInsertArrayRow(Table, -200000000, 0, true, 1), 0);
  EXPECT_EQ(Table, (TTwoDArrayofInteger{{-200000000}, {5}}));
}

TEST(FindInsertArrayRow, RaisesForBrokenRowsItReads) {
  // The second 3 is not above the first, which breaks the strictly ascending order. Key 5 is
  // larger than both, so the scan does reach it.
  TTwoDArrayofInteger Unsorted{{3}, {3}};
  EXPECT_EQ(MessageOf<Platform::Exception>([&] { FindInsertArrayRow(Unsorted, 5, 0, true, 1); }),
            "FindInsertArrayRow:Unsorted Array");
  // The scan stops at the first larger key, so the second row is not read.
  EXPECT_EQ(FindInsertArrayRow(Unsorted, 2, 0, true, 1), 0);
  EXPECT_EQ(Unsorted, (TTwoDArrayofInteger{{2}, {3}, {3}}));

  TTwoDArrayofInteger Short{{1, 1}, {2}};
  EXPECT_EQ(MessageOf<Platform::Exception>([&] { FindInsertArrayRow(Short, 5, 1, false, 1); }),
            "FindInsertArrayRow:Incomplete Array");
  // The column is checked before any row is read, so the short second row plays no part here.
  EXPECT_EQ(MessageOf<Platform::ERangeError>([&] { FindInsertArrayRow(Short, 5, -1, true, 1); }),
            "Range check error");
}

TEST(FindInsertArrayRow, KeyColumnTooLargeForANewRowRaises) {
  TTwoDArrayofInteger Table;
  // Column 2147483647 needs 2147483648 cells. The count is worked out in 64 bits and refused
  // before the table is touched.
  EXPECT_EQ(
      MessageOf<Platform::ERangeError>([&] { FindInsertArrayRow(Table, 1, 2147483647, true, 1); }),
      "Range check error");
  EXPECT_TRUE(Table.IsEmpty());
}

TEST(FindInsertArrayRow, InsertingLeavesOtherHoldersOfTheTableAlone) {
  TTwoDArrayofInteger Table{{1}, {3}};
  const TTwoDArrayofInteger Sharer = Table;
  // The insertion builds a new list of rows and assigns it to Table, so the other holder still
  // sees two rows.
  FindInsertArrayRow(Table, 2, 0, true, 1);
  EXPECT_EQ(Sharer, (TTwoDArrayofInteger{{1}, {3}}));
}

TEST(MergeIntoTwoDArray, CombinesListedColumnsByKeyAndBothWaysFillsTheSource) {
  TTwoDArrayofInteger Destination{{1, 10}, {3, 30}};
  TTwoDArrayofInteger Source{{2, 5}, {3, 7}};
  // Key 2 is missing and is inserted as (2, 0), then gets 0 + 5; key 3 is found and gets 30 + 7 =
  // 37.
  MergeIntoTwoDArray(Destination, Source, 0, false, TByteSet{1}, asPlus);
  EXPECT_EQ(Destination, (TTwoDArrayofInteger{{1, 10}, {2, 5}, {3, 37}}));
  EXPECT_EQ(Source, (TTwoDArrayofInteger{{2, 5}, {3, 7}}));

  Destination = TTwoDArrayofInteger{{1, 10}, {3, 30}};
  // After the same merge, the tables swap roles with no columns listed: Source gains (1, 0) for
  // the missing key 1, and its values for keys 2 and 3 stay.
  MergeIntoTwoDArray(Destination, Source, 0, true, TByteSet{1}, asPlus);
  EXPECT_EQ(Destination, (TTwoDArrayofInteger{{1, 10}, {2, 5}, {3, 37}}));
  EXPECT_EQ(Source, (TTwoDArrayofInteger{{1, 0}, {2, 5}, {3, 7}}));
}

TEST(MergeIntoTwoDArray, EveryOperation) {
  struct TCase {
    TArraySign Operation;
    std::int32_t Result;
  };
  // Each case combines 20 with 3, so the operand order shows in the difference 17, and 20 / 3 = 6
  // shows that the quotient is truncated.
  for (const TCase& Case : {TCase{asPlus, 23}, TCase{asMinus, 17}, TCase{asMult, 60},
                            TCase{asDivide, 6}, TCase{AsCopy, 3}}) {
    TTwoDArrayofInteger Destination{{1, 20}};
    TTwoDArrayofInteger Source{{1, 3}};
    MergeIntoTwoDArray(Destination, Source, 0, false, TByteSet{1}, Case.Operation);
    EXPECT_EQ(Destination[0][1], Case.Result) << static_cast<int>(Case.Operation);
  }
}

TEST(MergeIntoTwoDArray, ValuesThatDoNotFitAndZeroDivisorsRaise) {
  struct TCase {
    std::int32_t Dest, Source;
    TArraySign Operation;
  };
  // Each result lies just outside 32 bits: 65536 * 32768 is 2147483648, and so is the lowest value
  // multiplied or divided by -1.
  const TCase Cases[] = {{2147483647, 1, asPlus},
                         {-2147483647 - 1, 1, asMinus},
                         {65536, 32768, asMult},
                         {-2147483647 - 1, -1, asMult},
                         {-2147483647 - 1, -1, asDivide}};
  for (const TCase& Case : Cases) {
    TTwoDArrayofInteger Destination{{1, Case.Dest}};
    TTwoDArrayofInteger Source{{1, Case.Source}};
    EXPECT_EQ(MessageOf<Platform::ERangeError>([&] {
                MergeIntoTwoDArray(Destination, Source, 0, false, TByteSet{1}, Case.Operation);
              }),
              "Range check error")
        << static_cast<int>(Case.Operation);
    // The arithmetic raises before the result is stored, so the cell keeps its old value.
    EXPECT_EQ(Destination, (TTwoDArrayofInteger{{1, Case.Dest}}));
  }

  TTwoDArrayofInteger Destination{{1, 5}};
  TTwoDArrayofInteger Zero{{1, 0}};
  EXPECT_EQ(MessageOf<Platform::EDivByZero>(
                [&] { MergeIntoTwoDArray(Destination, Zero, 0, false, TByteSet{1}, asDivide); }),
            "Division by zero");
}

TEST(MergeIntoTwoDArray, ShortRowsLengthenOrKeepTheirValues) {
  // The destination row grows with zeros to reach a column; a column the source row lacks
  // leaves the destination's value.
  TTwoDArrayofInteger Destination{{1}, {2, 0, 8}};
  TTwoDArrayofInteger Source{{1, 0, 4}, {2}};
  MergeIntoTwoDArray(Destination, Source, 0, false, TByteSet{2}, AsCopy);
  EXPECT_EQ(Destination, (TTwoDArrayofInteger{{1, 0, 4}, {2, 0, 8}}));

  // An inserted row is as long as the longest source row so far.
  TTwoDArrayofInteger Empty;
  TTwoDArrayofInteger Rows{{5, 1, 1}, {6}};
  // With no columns listed only keys are carried over, so the 1s of the first row arrive as 0. The
  // short row (6) still gets three cells from the longer row before it.
  MergeIntoTwoDArray(Empty, Rows, 0, false, TByteSet(), asPlus);
  EXPECT_EQ(Empty, (TTwoDArrayofInteger{{5, 0, 0}, {6, 0, 0}}));
}

TEST(MergeIntoTwoDArray, KeyColumnInTheSetRaisesAfterTheFirstRowsLowerColumns) {
  TTwoDArrayofInteger Destination{{4, 0}};
  TTwoDArrayofInteger Source{{9, 2}, {10, 3}};
  EXPECT_EQ(MessageOf<Platform::Exception>([&] {
              MergeIntoTwoDArray(Destination, Source, 1, false, TByteSet{0, 1}, asPlus);
            }),
            "MergeIntoTwoDArray::Modifying ref col");
  // Key 2 went in behind key 0 as (0, 2), then column 0 took the source's 9.
  EXPECT_EQ(Destination, (TTwoDArrayofInteger{{4, 0}, {9, 2}}));

  TTwoDArrayofInteger Keyed{{1, 1}};
  // The key column is the lowest listed one, so the raise comes before any value is combined but
  // after the row for key 9 was inserted.
  EXPECT_EQ(MessageOf<Platform::Exception>(
                [&] { MergeIntoTwoDArray(Keyed, Source, 0, false, TByteSet{0}, asPlus); }),
            "MergeIntoTwoDArray::Modifying ref col");
  EXPECT_EQ(Keyed, (TTwoDArrayofInteger{{1, 1}, {9, 0}}));
}

TEST(MergeIntoTwoDArray, IncompleteSourceRowRaisesAndKeepsEarlierWork) {
  TTwoDArrayofInteger Destination;
  TTwoDArrayofInteger Source{{1, 5}, {}};
  // The first row is fully merged before the empty one raises, and the raise also skips the pass
  // back into Source.
  EXPECT_EQ(MessageOf<Platform::Exception>(
                [&] { MergeIntoTwoDArray(Destination, Source, 0, true, TByteSet{1}, AsCopy); }),
            "MergeIntoTwoDArray::Source Incomplete");
  EXPECT_EQ(Destination, (TTwoDArrayofInteger{{1, 5}}));
}

TEST(MergeIntoTwoDArray, EmptySourceWithBothWaysStillCopiesTheKeysBack) {
  TTwoDArrayofInteger Destination{{1, 10}, {3, 30}};
  TTwoDArrayofInteger Source;
  // The first pass has no rows to read; the pass back then inserts both keys into Source, each row
  // as long as Destination's rows.
  MergeIntoTwoDArray(Destination, Source, 0, true, TByteSet{1}, asPlus);
  EXPECT_EQ(Source, (TTwoDArrayofInteger{{1, 0}, {3, 0}}));
  EXPECT_EQ(Destination, (TTwoDArrayofInteger{{1, 10}, {3, 30}}));
}

TEST(MergeIntoTwoDArray, TableMergedIntoItself) {
  TTwoDArrayofInteger Table{{1, 2}, {3, 4}};
  // Each row is found under its own key and added to itself, 2 + 2 and 4 + 4. The pass back finds
  // every key present and changes nothing.
  MergeIntoTwoDArray(Table, Table, 0, true, TByteSet{1}, asPlus);
  EXPECT_EQ(Table, (TTwoDArrayofInteger{{1, 4}, {3, 8}}));
}

}  // namespace
}  // namespace Rowmill
