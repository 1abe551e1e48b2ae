/*
 * Numbers a grid of objects column by column, from the top down. A cell takes the number above it
 * when both objects are equal, otherwise the next in a cycle from 0 to Highest.
 */
#include "Rowmill/ArrayNumbering.h"

#include "Rowmill/ArrayReshape.h"

namespace Rowmill {

TTwoDArrayofInteger GetAssociatedNumberArray(TTwoDArrayofObjects Grid, std::int32_t Highest) {
  // Equal row lengths let the loops index every row by the first row's columns.
  SetAllSameLength(Grid);
  // Worked out in 64 bits so that a Highest of 2147483647 cycles instead of overflowing.
  const auto Next = [Highest](std::int32_t Number) {
    return static_cast<std::int64_t>(Number) + 1 <= Highest ? Number + 1 : 0;
  };

  TTwoDArrayofInteger Numbers;
  Numbers.SetLength(Grid.Length());
  for (int R = 0; R < Grid.Length(); ++R) Numbers[R].SetLength(Grid[R].Length());
  if (Grid.IsEmpty() || Grid[0].IsEmpty()) return Numbers;

  const int Columns = Grid[0].Length();
  for (int C = 0; C < Columns; ++C) {
    if (C > 0) Numbers[0][C] = Next(Numbers[0][C - 1]);
    for (int R = 1; R < Grid.Length(); ++R) {
      const std::int32_t Above = Numbers[R - 1][C];
      std::int32_t Number = Grid[R][C] == Grid[R - 1][C] ? Above : Next(Above);
      // On a clash with the left neighbour, the cell and the run above it sharing its number move
      // on together.
      if (C > 0 && Number == Numbers[R][C - 1]) {
        const std::int32_t Old = Number;
        Number = Next(Old);
        for (int K = R - 1; K >= 0 && Numbers[K][C] == Old; --K) Numbers[K][C] = Number;
      }
      Numbers[R][C] = Number;
    }
  }
  return Numbers;
}

}  // namespace Rowmill
