#pragma once
// Numbering the cells of an object grid, so that runs of the same object down a column share
// a number and neighbouring cells in a row never do (a table's colouring, for instance).
// Stateless; any thread, as long as no other thread changes the grid.

#include <cstdint>

#include "Rowmill/ArrayTypes.h"

namespace Rowmill {

// A table of Grid's shape (after the evening out below) whose cells number Grid's cells.
// Next(x) is x + 1 while that is at most Highest, else 0: numbers cycle through 0..Highest.
// The grid (shared) first has its rows evened out with SetAllSameLength: rows shorter than
// the longest get nullptr cells, and the caller sees the padded rows. Then, column by column
// and within a column row by row:
//   - the first cell is 0, and the rest of the first row Next(its left neighbour);
//   - any other cell takes the number of the cell above when it holds the same object
//     (nullptr equals nullptr), else Next of it;
//   - from the second column on, a number equal to the left neighbour's becomes Next of it,
//     and so does every cell directly above that still holds the old number, upwards until
//     one does not.
// An empty grid, or one whose rows are empty, gives a table of zeros of the same shape.
TTwoDArrayofInteger GetAssociatedNumberArray(TTwoDArrayofObjects Grid, std::int32_t Highest);

}  // namespace Rowmill
