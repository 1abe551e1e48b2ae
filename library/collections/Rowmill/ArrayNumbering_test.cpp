/*
 * Compares whole number tables with ones worked out by hand for small grids. The fixture's objects
 * serve only as distinct addresses, since cells are matched by object identity, and one case reads
 * the grid again after the call to see its padded rows.
 */
#include "Rowmill/ArrayNumbering.h"

#include <gtest/gtest.h>

namespace Rowmill {
namespace {

using Platform::TObject;

class ArrayNumbering : public ::testing::Test {
 protected:
  TObject A, B, C, X, Y;
};

TEST_F(ArrayNumbering, SameObjectDownAColumnSharesItsNumber) {
  EXPECT_EQ(GetAssociatedNumberArray(TTwoDArrayofObjects{{&A, &B}, {&A, &C}}, 5),
            (TTwoDArrayofInteger{{0, 1}, {0, 2}}));
  EXPECT_EQ(GetAssociatedNumberArray(TTwoDArrayofObjects{{&X}, {&X}, {&Y}}, 5),
            (TTwoDArrayofInteger{{0}, {0}, {1}}));
}

TEST_F(ArrayNumbering, ClashWithTheLeftNeighbourMovesTheRunAbove) {
  // Column 0 gives 0, 0, 1. Column 1 starts as 1, 1, 1; its last cell clashes with the 1 on its
  // left, so it and both cells above become 2.
  EXPECT_EQ(GetAssociatedNumberArray(TTwoDArrayofObjects{{&A, &A}, {&A, &A}, {&B, &A}}, 5),
            (TTwoDArrayofInteger{{0, 2}, {0, 2}, {1, 2}}));
}

TEST_F(ArrayNumbering, NumbersCycleThroughZeroToHighest) {
  EXPECT_EQ(GetAssociatedNumberArray(TTwoDArrayofObjects{{&A, &B, &C}}, 1),
            (TTwoDArrayofInteger{{0, 1, 0}}));
  // Highest is the largest 32-bit integer here, so a limit worked out as Highest + 1 would
  // overflow.
  EXPECT_EQ(GetAssociatedNumberArray(TTwoDArrayofObjects{{&A, &B, &C}}, 2147483647),
            (TTwoDArrayofInteger{{0, 1, 2}}));
}

TEST_F(ArrayNumbering, RaggedGridIsPaddedWithNilCellsTheCallerSees) {
  TTwoDArrayofObjects Grid{{&A, &B}, {&A}};
  EXPECT_EQ(GetAssociatedNumberArray(Grid, 5), (TTwoDArrayofInteger{{0, 1}, {0, 2}}));
  EXPECT_EQ(Grid, (TTwoDArrayofObjects{{&A, &B}, {&A, nullptr}}));
  // nil equals nil down a column.
  EXPECT_EQ(GetAssociatedNumberArray(TTwoDArrayofObjects{{nullptr}, {nullptr}}, 5),
            (TTwoDArrayofInteger{{0}, {0}}));
}

TEST_F(ArrayNumbering, EmptyGridsGiveZerosOfTheirShape) {
  EXPECT_EQ(GetAssociatedNumberArray(TTwoDArrayofObjects(), 5), TTwoDArrayofInteger());
  EXPECT_EQ(GetAssociatedNumberArray(TTwoDArrayofObjects{{}, {}}, 5),
            (TTwoDArrayofInteger{{}, {}}));
}

}  // namespace
}  // namespace Rowmill
