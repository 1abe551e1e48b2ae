/*
 * Tests how TSharedArray handles share a buffer and when they part. Copies and by-value parameters
 * write into the same elements, while SetLength moves the calling handle to a buffer of its own if
 * others hold the old one. The tests also cover the empty array, range errors, and rows that are
 * themselves handles.
 */
#include "Rowmill/TSharedArray.h"

#include <string>

#include <gtest/gtest.h>

namespace Rowmill {
namespace {

using TInts = TSharedArray<int>;

TEST(SharedArray, AssignmentSharesAndElementWritesAreSeenByEveryHolder) {
  TInts A{1, 2, 3};
  TInts B = A;
  B[1] = 20;
  EXPECT_EQ(A[1], 20);
  EXPECT_TRUE(A.SharesBufferWith(B));
  EXPECT_EQ(A.RefCount(), 2);
}

TEST(SharedArray, PassingByValueShares) {
  TInts A{1, 2};
  auto Write = [](TInts Shared) { Shared[0] = 9; };
  Write(A);
  EXPECT_EQ(A, (TInts{9, 2}));
}

TEST(SharedArray, LengthChangeGivesTheChangedHolderItsOwnBuffer) {
  TInts A{1, 2, 3};
  TInts B = A;
  // Two handles hold the buffer here, so SetLength copies the three elements into a new one and
  // fills the added two with 0.
  B.SetLength(5);
  EXPECT_EQ(A, (TInts{1, 2, 3}));
  EXPECT_EQ(B, (TInts{1, 2, 3, 0, 0}));
  B[0] = 7;
  EXPECT_EQ(A[0], 1);

  TInts C = A;
  C.SetLength(1);
  EXPECT_EQ(A.Length(), 3);
  EXPECT_EQ(C, (TInts{1}));
}

TEST(SharedArray, SameLengthOnASharedBufferStillUnshares) {
  TInts A{1, 2};
  TInts B = A;
  B.SetLength(B.Length());
  EXPECT_FALSE(A.SharesBufferWith(B));
  B[0] = 5;
  EXPECT_EQ(A[0], 1);
}

TEST(SharedArray, UniqueBufferIsResizedInPlaceAndOthersKeepNothingStale) {
  TInts A{1, 2, 3};
  A.SetLength(2);
  // A is the only holder, so the buffer is cut in place. The 3 is destroyed, which is why growing
  // to 4 below yields 0 there and not the old value.
  EXPECT_EQ(A, (TInts{1, 2}));
  A.SetLength(4);
  EXPECT_EQ(A, (TInts{1, 2, 0, 0}));
}

TEST(SharedArray, EmptyArrayHoldsNoBuffer) {
  TInts A{1};
  TInts B = A;
  // Only A lets go of the buffer; B still holds it and keeps its element.
  A.SetLength(0);
  EXPECT_TRUE(A.IsEmpty());
  EXPECT_EQ(A.RefCount(), 0);
  EXPECT_EQ(A.High(), -1);
  EXPECT_EQ(B, (TInts{1}));
  EXPECT_FALSE(TInts().SharesBufferWith(TInts()));
  EXPECT_EQ(TInts(), TInts(std::vector<int>{}));
}

TEST(SharedArray, BadIndexOrNegativeLengthRaisesRangeError) {
  TInts A{1, 2};
  EXPECT_THROW(A[2], Platform::ERangeError);
  EXPECT_THROW(A[-1], Platform::ERangeError);
  EXPECT_THROW(TInts()[0], Platform::ERangeError);
  EXPECT_THROW(A.SetLength(-1), Platform::ERangeError);
  // The negative length is refused before the buffer is touched, so A is unchanged.
  EXPECT_EQ(A.Length(), 2);
  try {
    A[5];
  } catch (const Platform::ERangeError& E) {
    EXPECT_STREQ(E.what(), "Range check error");
  }
}

TEST(SharedArray, RowsOfATwoDimensionalArrayAreSharedHandles) {
  TSharedArray<TInts> Grid{TInts{1, 2}, TInts{3}};
  TSharedArray<TInts> Other = Grid;
  TInts Row = Grid[0];
  Row[0] = 10;
  EXPECT_EQ(Other[0][0], 10);
  Row.SetLength(3);  // the row handle now has a buffer of its own
  EXPECT_EQ(Grid[0].Length(), 2);
  Other.SetLength(3);  // a new outer buffer, but the rows are still the same buffers
  Other[1][0] = 30;
  EXPECT_EQ(Grid[1][0], 30);
  EXPECT_EQ(Grid.Length(), 2);
}

TEST(SharedArray, StringElementsSurviveUnsharing) {
  TSharedArray<std::string> A{"x", "y"};
  TSharedArray<std::string> B = A;
  B.SetLength(3);
  B[0] = "changed";
  EXPECT_EQ(A[0], "x");
  EXPECT_EQ(B[1], "y");
  EXPECT_EQ(B[2], "");
}

}  // namespace
}  // namespace Rowmill
