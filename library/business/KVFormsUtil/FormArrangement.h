#pragma once
// Where tiling and cascading put forms, as pure functions over rectangles; TApplicationFormUtil
// applies them to real forms. Any thread (no state).

#include <vector>

#include "KVFormsUtil/TFormsHost.h"

namespace KVFormsUtil {

struct TTileGrid {
  int Columns = 0;
  int Rows = 0;
  friend bool operator==(const TTileGrid&, const TTileGrid&) = default;
};

// Columns × rows for Count forms: 1: 1×1; 2: 1×2; 3-4: 2×2; 5-6: 3×2; 7-9: 3×3; 10-12: 4×3;
// 13-16: 4×4; 17-20: 4×5; 21-25: 5×5; more than 25 (and none): 2×2.
TTileGrid TileGridFor(int Count);

// The cells of Count forms tiled over Area, in placing order: row by row, left to right, each
// cell Area.Width div columns by Area.Height div rows. Past 25 forms the 2×2 grid goes on
// downwards below the area.
std::vector<TFormRect> TileCells(const TFormRect& Area, int Count);

// The horizontal cascade step for N steps over a tiling area Width wide: Width / 2 / N / 10
// rounded to the nearest integer, halves to the even neighbour; 1 when N is 0 or less.
int CascadeStep(int Width, int N);

inline constexpr int cCascadeVerticalStep = 30;

// Where cascading puts the forms: the tileable main form first (when there is one) at the
// area's corner, then the Collected forms each one step right and down. Width or Height 0
// means the form keeps its own (KeepWidth, KeepHeight).
std::vector<TFormRect> CascadePlan(const TFormRect& Area, int Collected, bool MainTileable,
                                   bool KeepWidth, bool KeepHeight);

}  // namespace KVFormsUtil
