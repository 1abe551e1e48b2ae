/*
 * Clears, copies, joins, transposes and evens out shared arrays and grids, and looks for the next
 * vacant column. The templates do most of the work and the overloads after them choose the element
 * type. What a caller sees depends on how the array is passed: by value, writes to its elements
 * reach the caller's buffer; by non-const reference, the caller's variable itself can move to
 * another buffer or length. Joining relies on a length change detaching a handle from the buffer
 * it shares, so handles are taken before lengths change.
 */
#include "Rowmill/ArrayReshape.h"

#include <algorithm>
#include <limits>
#include <string>

#include "Rowmill/ElementOps.h"

namespace Rowmill {
namespace {

template <class T>
void ResetOne(TSharedArray<T>& Arr) {
  // Writes into the shared buffer, so each holder sees the cleared items. Pointers become nullptr;
  // the objects they pointed at are not freed.
  for (T& Element : Arr) Element = T{};
}

template <class T>
void ResetGrid(TSharedArray<TSharedArray<T>>& Arr) {
  // Rows keep their lengths; only their cells are cleared.
  for (TSharedArray<T>& Row : Arr) ResetOne(Row);
}

// For a grid, T is a row handle, so this alone copies just the outer level; CopyGrid calls it per
// row to copy both.
template <class T>
TSharedArray<T> CopyOne(const TSharedArray<T>& Arr) {
  return TSharedArray<T>(std::vector<T>(Arr.begin(), Arr.end()));
}

template <class T>
TSharedArray<TSharedArray<T>> CopyGrid(const TSharedArray<TSharedArray<T>>& Arr) {
  std::vector<TSharedArray<T>> Rows;
  Rows.reserve(static_cast<std::size_t>(Arr.Length()));
  for (const TSharedArray<T>& Row : Arr) Rows.push_back(CopyOne(Row));
  return TSharedArray<TSharedArray<T>>(std::move(Rows));
}

template <class T>
void UniqueGrid(TSharedArray<TSharedArray<T>>& Arr) {
  TSharedArray<TSharedArray<T>> Copy = CopyGrid(Arr);
  for (TSharedArray<T>& Row : Copy)
    for (T& Cell : Row) MakeOwnCopy(Cell);
  // Only this variable switches to the copy, so other holders of the old outer buffer or of its
  // rows keep theirs.
  Arr = Copy;
}

template <class T>
void Concat(TSharedArray<T>& Arr, TSharedArray<T> Tail) {
  // Tail is a handle of its own, so it keeps its buffer and length while Arr is lengthened,
  // even when both started on the same buffer (or are the same variable).
  const int OldLength = Arr.Length();
  Arr.SetLength(OldLength + Tail.Length());
  // When T is a row, only its handle is copied, so the joined grid shares those rows with Tail.
  for (int I = 0; I < Tail.Length(); ++I) Arr[OldLength + I] = Tail[I];
}

template <class T>
TSharedArray<T> ConcatTo(const TSharedArray<T>& First, const TSharedArray<T>& Second) {
  TSharedArray<T> Result = First;
  // SetLength inside Concat unshares Result from First even when Second is empty.
  Concat(Result, Second);
  return Result;
}

template <class TOut, class TIn>
TSharedArray<TSharedArray<TOut>> Transpose(const TSharedArray<TSharedArray<TIn>>& Arr) {
  // Starts at 1, so an empty grid gives one empty row. {{1, 2}, {3}} gives two rows of two;
  // Result[1][1] has no source cell and keeps what SetLength put there.
  int Columns = 1;
  for (const TSharedArray<TIn>& Row : Arr) Columns = std::max(Columns, Row.Length());
  TSharedArray<TSharedArray<TOut>> Result;
  Result.SetLength(Columns);
  for (int J = 0; J < Columns; ++J) Result[J].SetLength(Arr.Length());
  for (int I = 0; I < Arr.Length(); ++I) {
    const TSharedArray<TIn>& Row = Arr[I];
    for (int J = 0; J < Row.Length(); ++J) Result[J][I] = ConvertCell<TOut>(Row[J]);
  }
  return Result;
}

template <class T>
std::int32_t NextVacant(const TSharedArray<T>& Arr, std::int32_t Start) {
  const std::int32_t From = Start < 1 ? 0 : Start;
  for (std::int32_t I = From; I < Arr.Length(); ++I)
    if (IsVacant(Arr[I])) return I;
  // With nothing vacant the answer is one past the end, or Start itself when that is further: for
  // three filled items, Start 0 gives 3 and Start 7 gives 7. The index may thus lie outside Arr.
  return std::max(From, Arr.Length());
}

template <class T>
std::int32_t NextBlockVacant(const TSharedArray<TSharedArray<T>>& Arr, std::int32_t FirstCol,
                             std::int32_t FirstRow, std::int32_t LastRow) {
  FirstCol = std::max(FirstCol, 0);
  FirstRow = std::max(FirstRow, 0);
  // Must follow the lifting of FirstRow to 0. A LastRow before FirstRow or past the end means the
  // last row, not an empty range.
  if (LastRow < FirstRow || LastRow > Arr.High()) LastRow = Arr.High();
  // Holds for an empty grid or a FirstRow past the last row; no cell then stands against FirstCol.
  if (FirstRow > LastRow) return FirstCol;
  for (std::int32_t Col = FirstCol;; ++Col) {
    bool AllVacant = true;
    for (std::int32_t R = FirstRow; R <= LastRow && AllVacant; ++R) {
      const TSharedArray<T>& Row = Arr[R];
      // A row too short for Col is vacant there, and the length test keeps Row[Col] in range. For
      // rows of 2 and 4 filled cells, FirstCol 0 gives 4.
      AllVacant = Col >= Row.Length() || IsVacant(Row[Col]);
    }
    // Ends at the latest one past the longest row of the range, where every cell is vacant.
    if (AllVacant) return Col;
  }
}

void RequireNotBelow(std::int32_t Value, std::int32_t Lowest) {
  if (Value < Lowest) throw Platform::ERangeError("Range check error");
}

}  // namespace

void ResetArray(TArrayOfAnsiStrings Arr) { ResetOne(Arr); }
void ResetArray(TArrayOfUnicodeStrings Arr) { ResetOne(Arr); }
void ResetArray(TArrayOfReal Arr) { ResetOne(Arr); }
void ResetArray(TArrayofInteger Arr) { ResetOne(Arr); }
void ResetArray(TArrayofLongWord Arr) { ResetOne(Arr); }
void ResetArray(TArrayofObjects Arr) { ResetOne(Arr); }
void ResetArray(TTwoDArrayofInteger Arr) { ResetGrid(Arr); }
void ResetArray(TTwoDArrayOfAnsiString Arr) { ResetGrid(Arr); }
void ResetArray(TTwoDArrayOfUnicodeString Arr) { ResetGrid(Arr); }
void ResetArray(TTwoDArrayofLongWord Arr) { ResetGrid(Arr); }
void ResetArray(TTwoDArrayofReal Arr) { ResetGrid(Arr); }

TArrayOfReal CopyArray(const TArrayOfReal& Arr) { return CopyOne(Arr); }
TArrayofInteger CopyArray(const TArrayofInteger& Arr) { return CopyOne(Arr); }
TArrayOfAnsiStrings CopyArray(const TArrayOfAnsiStrings& Arr) { return CopyOne(Arr); }
TArrayofObjects CopyArray(const TArrayofObjects& Arr) { return CopyOne(Arr); }
TTwoDArrayOfAnsiString CopyArray(const TTwoDArrayOfAnsiString& Arr) { return CopyGrid(Arr); }
TTwoDArrayofInteger CopyArray(const TTwoDArrayofInteger& Arr) { return CopyGrid(Arr); }

void SetLengthUnique(TTwoDArrayOfUnicodeString& Arr) { UniqueGrid(Arr); }
void SetLengthUnique(TTwoDArrayOfAnsiString& Arr) { UniqueGrid(Arr); }
void SetLengthUnique(TTwoDArrayofInteger& Arr) { UniqueGrid(Arr); }
void SetLengthUnique(TTwoDArrayofObjects& Arr) { UniqueGrid(Arr); }
void SetLengthUnique(TTwoDArrayofReal& Arr) { UniqueGrid(Arr); }

void ConcatArrays(TArrayOfReal& Arr, TArrayOfReal Tail) { Concat(Arr, Tail); }
void ConcatArrays(TArrayofInteger& Arr, TArrayofInteger Tail) { Concat(Arr, Tail); }
void ConcatArrays(TArrayofObjects& Arr, TArrayofObjects Tail) { Concat(Arr, Tail); }
void ConcatArrays(TArrayOfAnsiStrings& Arr, TArrayOfAnsiStrings Tail) { Concat(Arr, Tail); }
void ConcatArrays(TTwoDArrayOfAnsiString& Arr, TTwoDArrayOfAnsiString Tail) { Concat(Arr, Tail); }

TArrayOfReal ConcatArraysTo(const TArrayOfReal& First, const TArrayOfReal& Second) {
  return ConcatTo(First, Second);
}
TArrayofInteger ConcatArraysTo(const TArrayofInteger& First, const TArrayofInteger& Second) {
  return ConcatTo(First, Second);
}
TArrayofObjects ConcatArraysTo(const TArrayofObjects& First, const TArrayofObjects& Second) {
  return ConcatTo(First, Second);
}
TArrayOfAnsiStrings ConcatArraysTo(const TArrayOfAnsiStrings& First,
                                   const TArrayOfAnsiStrings& Second) {
  return ConcatTo(First, Second);
}
TTwoDArrayOfAnsiString ConcatArraysTo(const TTwoDArrayOfAnsiString& First,
                                      const TTwoDArrayOfAnsiString& Second) {
  return ConcatTo(First, Second);
}

// Sets Right beside Left, each Left row first fitted to Width cells. With Width 2, Cut, pad "-"
// and filler {f}, Left {{a}, {b, c, d}} and Right {{x}} give {{a, -, x}, {b, c, f}}. Without Cut
// the second row is {b, c, d, f}.
void ConcatTwoDArrayInX(TTwoDArrayOfAnsiString& Left, const TTwoDArrayOfAnsiString& Right,
                        std::int32_t Width, bool Cut, const TArrayOfAnsiStrings& FillerRow,
                        const std::u16string& PadText) {
  RequireNotBelow(Width, 0);
  // A Width of 10000 or more is replaced by 20, so 9999 is the widest one used as given.
  if (Width >= 10000) Width = 20;
  // The caller may pass one array as both Left and Right, or a row of Left as the filler.
  // Right's rows and the filler are held through handles of our own, so every length change
  // below gives the Left row its own buffer instead of reshaping theirs; a Left that shares
  // its outer buffer with Right gets one of its own for the same reason.
  const TTwoDArrayOfAnsiString RightRows = CopyOne(Right);
  const TArrayOfAnsiStrings Filler = FillerRow;
  if (Left.SharesBufferWith(Right)) Left.SetLength(Left.Length());
  const AnsiString Pad(PadText);

  // Taken before Left grows: rows below OldRows are fitted and extended, later ones are built from
  // the filler.
  const int OldRows = Left.Length();
  if (RightRows.Length() > OldRows) Left.SetLength(RightRows.Length());

  for (int I = 0; I < OldRows; ++I) {
    TArrayOfAnsiStrings& Row = Left[I];
    const int OldCells = Row.Length();
    if ((Cut && OldCells > Width) || OldCells < Width) Row.SetLength(Width);
    // Padding starts at the old cell count, so existing cells are not overwritten.
    if (!PadText.empty())
      for (int C = OldCells; C < Width; ++C) Row[C] = Pad;
    Concat(Row, I < RightRows.Length() ? RightRows[I] : Filler);
  }
  // These rows exist only because Right has more rows than Left had, so RightRows[I] is in range.
  // The filler is fitted to Width here whatever Cut says.
  for (int I = OldRows; I < Left.Length(); ++I) {
    TArrayOfAnsiStrings Row = CopyOne(Filler);
    Row.SetLength(Width);
    Concat(Row, RightRows[I]);
    Left[I] = Row;
  }
}

TTwoDArrayofInteger TransposeArray(const TTwoDArrayofInteger& Arr) {
  return Transpose<std::int32_t>(Arr);
}
TTwoDArrayOfAnsiString TransposeArray(const TTwoDArrayOfAnsiString& Arr) {
  return Transpose<AnsiString>(Arr);
}
TTwoDArrayOfAnsiString TransposeArray(const TTwoDArrayOfUnicodeString& Arr) {
  return Transpose<AnsiString>(Arr);
}
TTwoDArrayofReal TransposeArray(const TTwoDArrayofReal& Arr) { return Transpose<double>(Arr); }
TTwoDArrayofObjects TransposeArray(const TTwoDArrayofObjects& Arr) {
  return Transpose<Platform::TObject*>(Arr);
}

void SetAllSameLength(TTwoDArrayofObjects Arr, std::int32_t LastIndex) {
  // -1 is allowed and empties each row. Both range checks come before the loop, so a refused call
  // changes nothing.
  RequireNotBelow(LastIndex, -1);
  // LastIndex + 1 cells must still be an Integer count.
  if (LastIndex == std::numeric_limits<std::int32_t>::max())
    throw Platform::ERangeError("Range check error");
  for (TArrayofObjects& Row : Arr)
    if (Row.High() != LastIndex) Row.SetLength(LastIndex + 1);
}

void SetAllSameLength(TTwoDArrayofObjects Arr) {
  if (Arr.Length() < 2) return;
  int Longest = 0;
  for (const TArrayofObjects& Row : Arr) Longest = std::max(Longest, Row.Length());
  // Rows only grow here, and they do so inside the caller's outer buffer, so the caller sees the
  // padded rows.
  for (TArrayofObjects& Row : Arr)
    if (Row.Length() < Longest) Row.SetLength(Longest);
}

std::int32_t NextColVacant(const TArrayofObjects& Arr, std::int32_t Start) {
  return NextVacant(Arr, Start);
}
std::int32_t NextColVacant(const TArrayOfAnsiStrings& Arr, std::int32_t Start) {
  return NextVacant(Arr, Start);
}
std::int32_t NextColVacant(const TArrayOfUnicodeStrings& Arr, std::int32_t Start) {
  return NextVacant(Arr, Start);
}

std::int32_t NextColBlkVacant(const TTwoDArrayofObjects& Arr, std::int32_t FirstCol,
                              std::int32_t FirstRow, std::int32_t LastRow) {
  return NextBlockVacant(Arr, FirstCol, FirstRow, LastRow);
}
std::int32_t NextColBlkVacant(const TTwoDArrayOfAnsiString& Arr, std::int32_t FirstCol,
                              std::int32_t FirstRow, std::int32_t LastRow) {
  return NextBlockVacant(Arr, FirstCol, FirstRow, LastRow);
}
std::int32_t NextColBlkVacant(const TTwoDArrayOfUnicodeString& Arr, std::int32_t FirstCol,
                              std::int32_t FirstRow, std::int32_t LastRow) {
  return NextBlockVacant(Arr, FirstCol, FirstRow, LastRow);
}

}  // namespace Rowmill
