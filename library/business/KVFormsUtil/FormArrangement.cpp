/*
 * Computes where forms go when tiled or cascaded, returning rectangles in placing order for the
 * caller to apply. Tiling picks a grid from the form count and cuts the area into equal cells.
 * Cascading derives its sideways step from the area's width and the number of steps, then shrinks
 * the forms by the total shift.
 */
#include "KVFormsUtil/FormArrangement.h"

#include <cmath>

namespace KVFormsUtil {

TTileGrid TileGridFor(int Count) {
  if (Count == 1) return {1, 1};
  if (Count == 2) return {1, 2};
  if (Count >= 3 && Count <= 4) return {2, 2};
  if (Count >= 5 && Count <= 6) return {3, 2};
  if (Count >= 7 && Count <= 9) return {3, 3};
  if (Count >= 10 && Count <= 12) return {4, 3};
  if (Count >= 13 && Count <= 16) return {4, 4};
  if (Count >= 17 && Count <= 20) return {4, 5};
  if (Count >= 21 && Count <= 25) return {5, 5};
  return {2, 2};
}

std::vector<TFormRect> TileCells(const TFormRect& Area, int Count) {
  const TTileGrid Grid = TileGridFor(Count);
  // Integer division drops the remainder: a width of 1000 in 3 columns gives cells of 333 and
  // leaves one pixel free at the right.
  const int CellWidth = Area.Width / Grid.Columns;
  const int CellHeight = Area.Height / Grid.Rows;
  std::vector<TFormRect> Cells;
  for (int Cell = 0; Cell < Count; ++Cell) {
    // The remainder picks the column and the quotient the row. For 5 forms on 900 by 600 the grid
    // is 3 by 2, and the last cell, number 4, starts at 300, 300 from the area's corner.
    Cells.push_back({Area.Left + (Cell % Grid.Columns) * CellWidth,
                     Area.Top + (Cell / Grid.Columns) * CellHeight, CellWidth, CellHeight});
  }
  return Cells;
}

int CascadeStep(int Width, int N) {
  if (N <= 0) return 1;
  // nearbyint rounds in the default mode, to nearest with halves to even: 12.5 gives 12.
  return static_cast<int>(std::nearbyint(static_cast<double>(Width) / 2 / N / 10));
}

std::vector<TFormRect> CascadePlan(const TFormRect& Area, int Collected, bool MainTileable,
                                   bool KeepWidth, bool KeepHeight) {
  // N counts the shifts after the first form: three collected forms make 2 steps, or 3 when the
  // main form goes in front.
  const int N = Collected - 1 + (MainTileable ? 1 : 0);
  const int Step = CascadeStep(Area.Width, N);
  // Taking off all the steps lets the last form end at the area's lower edge: with a height of 600
  // and N = 2, forms are 540 high and the last starts 60 down.
  const int Height = KeepHeight ? 0 : Area.Height - N * cCascadeVerticalStep;
  const int Width = KeepWidth ? 0 : Area.Width - N * Step;
  std::vector<TFormRect> Plan;
  // Starts one step before the corner, because the loop moves before it places; the first
  // collected form then lands on the corner, unless the main form takes it.
  int Left = Area.Left - Step;
  int Top = Area.Top - cCascadeVerticalStep;
  if (MainTileable) {
    Left = Area.Left;
    Top = Area.Top;
    Plan.push_back({Left, Top, Width, Height});
  }
  for (int I = 0; I < Collected; ++I) {
    Left += Step;
    Top += cCascadeVerticalStep;
    Plan.push_back({Left, Top, Width, Height});
  }
  return Plan;
}

}  // namespace KVFormsUtil
