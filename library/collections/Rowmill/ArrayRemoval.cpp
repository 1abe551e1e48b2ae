/*
 * Removes items from shared arrays by building a shorter buffer from what stays. Position, value,
 * duplicate and blank-item removal are each a test handed to one filtering template, and column
 * removal applies the position case to each row. Blank-row and zero-column removal first decide
 * what holds no content, then go through the same helpers. Where a grid comes by value, rows are
 * replaced inside the outer buffer it shares with the caller, so that buffer itself must not be
 * swapped for another.
 */
#include "Rowmill/ArrayRemoval.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

#include "Platform/PlatformText.h"
#include "Rowmill/ElementOps.h"

namespace Rowmill {
namespace {

bool IsBlank(const AnsiString& S) { return Platform::Trim(AsText(S)).empty(); }
bool IsBlank(const std::u16string& S) { return Platform::Trim(S).empty(); }

// Arr keeps the items Keep accepts, in order. It is replaced by a new buffer only when an
// item goes, so other holders of the old buffer keep what they saw.
template <class T, class TKeep>
std::int32_t KeepOnly(TSharedArray<T>& Arr, TKeep Keep) {
  std::vector<T> Kept;
  Kept.reserve(static_cast<std::size_t>(Arr.Length()));
  // Keep runs once per item in ascending order; DropDuplicates relies on both, as its test
  // remembers what it has seen.
  for (int I = 0; I < Arr.Length(); ++I)
    if (Keep(I, Arr[I])) Kept.push_back(Arr[I]);
  const auto Removed = static_cast<std::int32_t>(Arr.Length() - static_cast<int>(Kept.size()));
  if (Removed > 0) Arr = TSharedArray<T>(std::move(Kept));
  return Removed;
}

template <class T>
void DropAt(TSharedArray<T>& Arr, std::int32_t Pos) {
  if (Pos < 0 || Pos > Arr.High()) return;
  KeepOnly(Arr, [Pos](int I, const T&) { return I != Pos; });
}

// Value may be an item of Arr itself: it is held by reference, and KeepOnly replaces Arr only
// after the last comparison.
template <class T>
void DropValue(TSharedArray<T>& Arr, const T& Value) {
  KeepOnly(Arr, [&Value](int, const T& Item) { return !(Item == Value); });
}

template <class T>
void DropDuplicates(TSharedArray<T>& Arr) {
  std::unordered_set<T> Seen;
  // insert reports true only for a value not yet in Seen, so 3, 1, 3, 2, 1 keeps 3, 1, 2.
  KeepOnly(Arr, [&Seen](int, const T& Item) { return Seen.insert(Item).second; });
}

template <class T>
void RemoveColumn(TSharedArray<TSharedArray<T>>& Arr, std::int32_t Column) {
  // Row refers to the slot in the outer buffer, so every holder of that buffer sees the shorter
  // row, while a holder of the row alone keeps the old one.
  for (TSharedArray<T>& Row : Arr) DropAt(Row, Column);
}

template <class T>
void RemoveColumns(TSharedArray<TSharedArray<T>>& Arr, const TArrayofInteger& Columns) {
  // Highest first, so that every listed number still names the column it named on entry.
  // Only the listed numbers are visited: walking down from the largest one would take some
  // two billion steps for a list naming a huge column.
  std::vector<std::int32_t> Wanted;
  for (std::int32_t Column : Columns)
    if (Column >= 0) Wanted.push_back(Column);
  std::sort(Wanted.begin(), Wanted.end(), std::greater<>());
  // unique only joins neighbours, so the sort must come first. With duplicates left in, a list 2,
  // 2 on a, b, c, d would take out c and then d, which has moved to place 2.
  Wanted.erase(std::unique(Wanted.begin(), Wanted.end()), Wanted.end());
  for (std::int32_t Column : Wanted) RemoveColumn(Arr, Column);
}

template <class T>
void DropBlankRows(TSharedArray<TSharedArray<T>>& Arr, std::int32_t FirstRow, std::int32_t LastRow,
                   std::int32_t FirstCol, std::int32_t LastCol) {
  FirstRow = std::max(FirstRow, 0);
  FirstCol = std::max(FirstCol, 0);
  LastRow = std::min(LastRow, Arr.High());
  // From the last row up, so that removing one does not move the rows still to be visited.
  for (std::int32_t R = LastRow; R >= FirstRow; --R) {
    const TSharedArray<T>& Row = Arr[R];
    const std::int32_t RowLastCol = std::min(LastCol, Row.High());
    // Starts true, so a row with no cell in the column range, such as one ending before FirstCol,
    // counts as blank.
    bool Blank = true;
    for (std::int32_t C = FirstCol; C <= RowLastCol && Blank; ++C) Blank = IsBlank(Row[C]);
    // Row refers into the outer buffer that DropAt may release, so it must not be read after this.
    if (Blank) DropAt(Arr, R);
  }
}

bool IsAsciiLetter(char16_t C) { return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'); }

// Column is the place looked at now, Former the number that column had on entry. For rows Name, 0,
// 12 and Bob, 0.00, blank with columns 0..9, LastCol becomes 2. Two columns go, both from place 0
// but recorded as 0 and 1; the column with 12 then stays and ends the loop.
template <class T>
TArrayofInteger DropZeroCols(TSharedArray<TSharedArray<T>>& Arr, std::int32_t FirstCol,
                             std::int32_t LastCol, std::int32_t FirstRow, std::int32_t LastRow,
                             bool Strict) {
  std::vector<std::int32_t> Removed;
  FirstRow = std::max(FirstRow, 0);
  FirstCol = std::max(FirstCol, 0);
  LastRow = std::min(LastRow, Arr.High());
  // An empty grid ends here, before Arr[0] is read.
  if (LastRow < 0) return TArrayofInteger();
  if (LastCol > Arr[0].High()) {
    // Starting at 0 means a grid of empty rows still has column 0 tested, and reported as removed.
    std::int32_t Longest = 0;
    for (const TSharedArray<T>& Row : Arr) Longest = std::max(Longest, Row.High());
    if (Longest <= LastCol) LastCol = Longest;
  }
  std::int32_t Column = FirstCol;
  std::int32_t Former = FirstCol;
  // Each pass either moves on a column or removes one and lowers LastCol: it always ends.
  while (Column <= LastCol) {
    bool HasValue = false;
    for (std::int32_t R = FirstRow; R <= LastRow && !HasValue; ++R) {
      const TSharedArray<T>& Row = Arr[R];
      // A row too short for the column counts as having no value there; the length test must come
      // before the cell is read.
      HasValue = Column < Row.Length() && NonZeroValueText(Row[Column], Strict);
    }
    if (HasValue) {
      ++Column;
    } else {
      Removed.push_back(Former);
      RemoveColumn(Arr, Column);
      // The columns behind have moved down one place, so the range ends one earlier and Column
      // already names the next one.
      --LastCol;
    }
    ++Former;
  }
  return TArrayofInteger(std::move(Removed));
}

}  // namespace

void DropArrayItemAtPos(TArrayOfUnicodeStrings& Arr, std::int32_t Pos) { DropAt(Arr, Pos); }
void DropArrayItemAtPos(TArrayofInteger& Arr, std::int32_t Pos) { DropAt(Arr, Pos); }
void DropArrayItemAtPos(TArrayOfAnsiStrings& Arr, std::int32_t Pos) { DropAt(Arr, Pos); }
void DropArrayItemAtPos(TArrayOfReal& Arr, std::int32_t Pos) { DropAt(Arr, Pos); }
void DropArrayItemAtPos(TArrayofObjects& Arr, std::int32_t Pos) { DropAt(Arr, Pos); }
void DropArrayItemAtPos(TTwoDArrayOfUnicodeString& Arr, std::int32_t Pos) { DropAt(Arr, Pos); }
void DropArrayItemAtPos(TTwoDArrayOfAnsiString& Arr, std::int32_t Pos) { DropAt(Arr, Pos); }

void DropArrayItemByValue(TArrayofInteger& Arr, std::int32_t Value) { DropValue(Arr, Value); }
void DropArrayItemByValue(TArrayOfAnsiStrings& Arr, const AnsiString& Value) {
  DropValue(Arr, Value);
}

void DropDuplicateItems(TArrayofInteger& Arr) { DropDuplicates(Arr); }
void DropDuplicateItems(TArrayOfAnsiStrings& Arr) { DropDuplicates(Arr); }

void RemoveArrayColumn(TTwoDArrayOfUnicodeString& Arr, std::int32_t Column) {
  RemoveColumn(Arr, Column);
}
void RemoveArrayColumn(TTwoDArrayofInteger& Arr, std::int32_t Column) { RemoveColumn(Arr, Column); }
void RemoveArrayColumn(TTwoDArrayofReal& Arr, std::int32_t Column) { RemoveColumn(Arr, Column); }
void RemoveArrayColumn(TTwoDArrayofObjects& Arr, std::int32_t Column) { RemoveColumn(Arr, Column); }
void RemoveArrayColumn(TTwoDArrayOfAnsiString& Arr, std::int32_t Column) {
  RemoveColumn(Arr, Column);
}

void RemoveArrayColumns(TTwoDArrayOfUnicodeString& Arr, const TArrayofInteger& Columns) {
  RemoveColumns(Arr, Columns);
}
void RemoveArrayColumns(TTwoDArrayofInteger& Arr, const TArrayofInteger& Columns) {
  RemoveColumns(Arr, Columns);
}
void RemoveArrayColumns(TTwoDArrayOfAnsiString& Arr, const TArrayofInteger& Columns) {
  RemoveColumns(Arr, Columns);
}

std::int32_t DropNullColsInArray(TArrayOfAnsiStrings& Arr) {
  return KeepOnly(Arr, [](int, const AnsiString& Item) { return !IsBlank(Item); });
}

void DropBlankRowsInArray(TTwoDArrayOfAnsiString& Arr, std::int32_t FirstRow, std::int32_t LastRow,
                          std::int32_t FirstCol, std::int32_t LastCol) {
  DropBlankRows(Arr, FirstRow, LastRow, FirstCol, LastCol);
}
void DropBlankRowsInArray(TTwoDArrayOfUnicodeString& Arr, std::int32_t FirstRow,
                          std::int32_t LastRow, std::int32_t FirstCol, std::int32_t LastCol) {
  DropBlankRows(Arr, FirstRow, LastRow, FirstCol, LastCol);
}

bool NonZeroValueText(std::u16string_view Text, bool Strict) {
  bool Value = false;
  for (char16_t C : Text) {
    // A letter before the first digit 1-9 makes no value; under Strict a letter after it
    // takes the value away again.
    if (IsAsciiLetter(C)) return false;
    if (C >= u'1' && C <= u'9') {
      // One digit settles the loose case; Strict has to read on, since a later letter still undoes
      // it.
      if (!Strict) return true;
      Value = true;
    }
  }
  return Value;
}
bool NonZeroValueText(const AnsiString& Text, bool Strict) {
  return NonZeroValueText(AsText(Text), Strict);
}

TArrayofInteger DropZeroColsInArray(TTwoDArrayOfUnicodeString Arr, std::int32_t FirstCol,
                                    std::int32_t LastCol, std::int32_t FirstRow,
                                    std::int32_t LastRow, bool Strict) {
  return DropZeroCols(Arr, FirstCol, LastCol, FirstRow, LastRow, Strict);
}
TArrayofInteger DropZeroColsInArray(TTwoDArrayOfAnsiString Arr, std::int32_t FirstCol,
                                    std::int32_t LastCol, std::int32_t FirstRow,
                                    std::int32_t LastRow, bool Strict) {
  return DropZeroCols(Arr, FirstCol, LastCol, FirstRow, LastRow, Strict);
}

}  // namespace Rowmill
