#include "Rowmill/ArrayMerge.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Platform/Exception.h"
#include "Rowmill/CheckedArithmetic.h"

namespace Rowmill {
namespace {

// Below every key a table may hold: the scan's "last key seen" before the first row.
constexpr std::int32_t NoKey = -200000000;

std::int32_t Combine(std::int32_t Dest, std::int32_t Source, TArraySign Operation) {
  switch (Operation) {
    case asPlus:
      return CheckedAdd(Dest, Source);
    case asMinus:
      return CheckedSub(Dest, Source);
    case asMult:
      return CheckedMul(Dest, Source);
    case asDivide:
      return CheckedDiv(Dest, Source);
    case AsCopy:
      return Source;
  }
  return Dest;
}

}  // namespace

std::int32_t FindInsertArrayRow(TTwoDArrayofInteger& Table, std::int32_t Key, std::int32_t KeyCol,
                                bool Insert, std::int32_t NewRowLength) {
  if (KeyCol < 0) throw Platform::ERangeError("Range check error");
  std::int32_t LastKey = NoKey;
  int I = 0;
  bool Found = false;
  while (I < Table.Length() && !Found && LastKey < Key) {
    const TArrayofInteger& Row = Table[I];
    if (Row.Length() <= KeyCol) throw Platform::Exception("FindInsertArrayRow:Incomplete Array");
    const std::int32_t RowKey = Row[KeyCol];
    if (RowKey <= LastKey) throw Platform::Exception("FindInsertArrayRow:Unsorted Array");
    if (RowKey == Key) {
      Found = true;
    } else {
      LastKey = RowKey;
      if (RowKey < Key) ++I;
    }
  }
  if (Found) return I;
  if (!Insert) return -1;

  // Worked out in 64 bits: a key column of 2147483647 asks for a row no Integer can count.
  const std::int64_t Cells = std::max<std::int64_t>(NewRowLength, std::int64_t{KeyCol} + 1);
  if (Cells > std::numeric_limits<std::int32_t>::max())
    throw Platform::ERangeError("Range check error");
  TArrayofInteger NewRow;
  NewRow.SetLength(static_cast<int>(Cells));
  NewRow[KeyCol] = Key;
  std::vector<TArrayofInteger> Rows(Table.begin(), Table.end());
  Rows.insert(Rows.begin() + I, NewRow);
  Table = TTwoDArrayofInteger(std::move(Rows));
  return I;
}

void MergeIntoTwoDArray(TTwoDArrayofInteger& Destination, TTwoDArrayofInteger& Source,
                        std::int32_t KeyCol, bool BothWays, const TByteSet& Columns,
                        TArraySign Operation) {
  if (KeyCol < 0) throw Platform::ERangeError("Range check error");
  // Source and Destination may be one variable: the source rows are read through handles of
  // our own, which keep what they hold while rows are inserted into Destination.
  const TTwoDArrayofInteger SourceRows = Source;
  int Longest = 0;
  for (int S = 0; S < SourceRows.Length(); ++S) {
    const TArrayofInteger Row = SourceRows[S];
    if (Row.Length() <= KeyCol) throw Platform::Exception("MergeIntoTwoDArray::Source Incomplete");
    Longest = std::max(Longest, Row.Length());
    const std::int32_t R = FindInsertArrayRow(Destination, Row[KeyCol], KeyCol, true, Longest);
    if (Columns.IsEmpty()) continue;
    for (int C = 0; C < 256; ++C) {
      if (!Columns.Contains(static_cast<std::uint8_t>(C))) continue;
      if (C == KeyCol) throw Platform::Exception("MergeIntoTwoDArray::Modifying ref col");
      if (Row.Length() <= C) continue;
      TArrayofInteger& Target = Destination[R];
      if (Target.Length() < C + 1) Target.SetLength(C + 1);
      Target[C] = Combine(Target[C], Row[C], Operation);
    }
  }
  if (BothWays) MergeIntoTwoDArray(Source, Destination, KeyCol, false, TByteSet(), AsCopy);
}

}  // namespace Rowmill
