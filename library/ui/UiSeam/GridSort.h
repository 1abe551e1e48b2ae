#pragma once
// Sorting a grid by its header, as a click on a sortable header does: the clicked column
// becomes the first sort key (a second click on it turns its direction round), and the columns
// clicked before it, most recent first, break ties; a grid limited to a single sort column
// keeps only the clicked one. Only the rows below the fixed rows move, each whole, with its
// objects; rows that compare equal keep their order.
//
// Cells compare as numbers when both read as numbers (in the user's locale), else as text with
// the ASCII letters folded; numbers sort before texts, so every column has one consistent
// order whatever it holds. GUI thread only.

#include "UiSeam/GridModel.h"

namespace UiSeam {

// Negative, 0 or positive as Left sorts before, with or after Right.
int CompareCellTexts(const UnicodeString& Left, const UnicodeString& Right);

// A header click on column Col (ERangeError when not a column).
void SortByHeaderClick(GridModel& Grid, int Col);

// Sorts by Keys, in their order, and remembers them as the grid's sort.
void SortRows(GridModel& Grid, const std::vector<TSortKey>& Keys);

}  // namespace UiSeam
