/*
 * Searches arrays and grid columns, and derives value sets, most frequent rows and numbers from
 * them. The public overloads are thin: they pick the element type and hand over to templates in
 * the unnamed namespace. Questions about a grid column first copy that column into an array with
 * one cell per row, then run the array form on it. Texts are trimmed, and folded when case does
 * not count, before they are collected or counted, because the later steps compare the prepared
 * keys. No state is kept between calls.
 */
#include "Rowmill/ArraySearch.h"

#include <vector>

#include "Platform/PlatformText.h"
#include "Rowmill/ElementOps.h"
#include "Textloom/CharClasses.h"

namespace Rowmill {
namespace {

using Platform::UnicodeString;

// Only the lower bound is checked. A column past the end of a row is legal and is read as the
// empty value by Column.
void RequireColumn(std::int32_t Column) {
  if (Column < 0) throw Platform::ERangeError("Range check error");
}

// --- equality -------------------------------------------------------------------------------

template <class T>
bool Equal(const T& Left, const T& Right, bool /*CaseSensitive*/) {
  // Numbers and object pointers end up here and ignore the flag. Both text types have plain
  // overloads below, which overload resolution prefers to this template.
  return Left == Right;
}
bool Equal(const AnsiString& Left, const AnsiString& Right, bool CaseSensitive) {
  return CaseSensitive ? Left == Right : Platform::SameText(AsText(Left), AsText(Right));
}
bool Equal(const UnicodeString& Left, const UnicodeString& Right, bool CaseSensitive) {
  return CaseSensitive ? Left == Right : Platform::SameText(Left, Right);
}

template <class T>
std::int32_t IndexOf(std::span<const T> Arr, const T& Value, bool CaseSensitive) {
  // Scans from the front and stops at the first match, so among duplicates the lowest index is
  // returned.
  for (std::size_t I = 0; I < Arr.size(); ++I)
    if (Equal(Arr[I], Value, CaseSensitive)) return static_cast<std::int32_t>(I);
  return -1;
}

template <class T>
bool Contains(std::span<const T> Arr, const T& Value) {
  if (IsVacant(Value)) return false;
  // Converted once before the loop, since the same text is looked for in every element.
  const UnicodeString Wanted = AsText(Value);
  bool Found = false;
  // Every element is examined, as callers of the original routine were promised.
  for (const T& Element : Arr)
    if (Platform::Pos(Wanted, AsText(Element)) > 0) Found = true;
  return Found;
}

// --- numbers ----------------------------------------------------------------------------------

template <class T>
bool AllNumeric(const TSharedArray<T>& Arr) {
  // A pass says only which characters occur, not that the text is an integer: "1.5" passes, yet
  // StrArrayToInt gives Default for it.
  for (const T& Element : Arr)
    if (!Textloom::KVNumeric(Platform::Trim(AsText(Element)), true)) return false;
  return true;
}

template <class T>
bool AllRowsNumeric(const TSharedArray<TSharedArray<T>>& Arr) {
  for (const TSharedArray<T>& Row : Arr)
    if (!AllNumeric(Row)) return false;
  return true;
}

// Gives one number per element, so indexes match those of Arr. Default goes through the same cast
// as a parsed value: with Default -1, the text "x" is stored as 4294967295.
template <class T>
TArrayofLongWord ToLongWords(const TSharedArray<T>& Arr, std::int32_t Default) {
  std::vector<std::uint32_t> Result;
  Result.reserve(static_cast<std::size_t>(Arr.Length()));
  for (const T& Element : Arr)
    Result.push_back(static_cast<std::uint32_t>(Platform::StrToIntDef(AsText(Element), Default)));
  return TArrayofLongWord(std::move(Result));
}

// --- value sets -------------------------------------------------------------------------------

// The key a text is counted or collected under: trimmed, and lower-cased when case does not
// count.
template <class T>
T PreparedText(const T& Element, bool CaseSensitive) {
  // The work is done on UTF-16 text and converted back to T at the end. " Ab " gives "ab" when
  // CaseSensitive is clear and "Ab" when it is set; an element of spaces alone becomes the empty
  // text.
  UnicodeString Text = AsText(Element);
  if (!CaseSensitive) Text = Platform::LowerCase(Text);
  return FromText<T>(Platform::Trim(Text));
}

// Distinct values in order of first appearance, the empty value first when present.
template <class T>
TSharedArray<T> DistinctValues(const std::vector<T>& Values) {
  // The first loop places the empty value, if there is one, and the second adds each value not yet
  // in Set. For 3, 0, 3, 5 the set starts as 0, then takes 3 and 5, giving 0, 3, 5. Comparison is
  // exact, so texts must be prepared beforehand. Each value is checked against the whole set so
  // far, so the cost grows with the number of distinct values.
  std::vector<T> Set;
  for (const T& Value : Values)
    if (IsEmptyValue(Value)) {
      // One copy is enough; the second loop finds it in Set and skips every further empty value.
      Set.insert(Set.begin(), Value);
      break;
    }
  for (const T& Value : Values) {
    bool Known = false;
    for (const T& Member : Set)
      if (Member == Value) {
        Known = true;
        break;
      }
    if (!Known) Set.push_back(Value);
  }
  return TSharedArray<T>(std::move(Set));
}

template <class T>
TSharedArray<T> NumberSet(const TSharedArray<T>& Arr) {
  return DistinctValues(std::vector<T>(Arr.begin(), Arr.end()));
}

template <class T>
TSharedArray<T> TextSet(const TSharedArray<T>& Arr, bool CaseSensitive) {
  // DistinctValues compares exactly, so trimming and folding come first: "A " and " a" become one
  // member "a" when CaseSensitive is clear.
  std::vector<T> Prepared;
  Prepared.reserve(static_cast<std::size_t>(Arr.Length()));
  for (const T& Element : Arr) Prepared.push_back(PreparedText(Element, CaseSensitive));
  return DistinctValues(Prepared);
}

template <class T>
TSharedArray<T> Column(const TSharedArray<TSharedArray<T>>& Arr, std::int32_t Col) {
  // A grid without rows has nothing to read at any column: its column is empty (and so its
  // value set, and its most frequent value is -1), whatever the column.
  if (!Arr.IsEmpty()) RequireColumn(Col);
  // Keeps one cell per row in row order, so a position in the result is also a row number;
  // MostFrequentRow depends on that. Rows {1, 2} and {3} read at column 1 give 2, 0.
  std::vector<T> Result;
  Result.reserve(static_cast<std::size_t>(Arr.Length()));
  for (const TSharedArray<T>& Row : Arr) Result.push_back(Col < Row.Length() ? Row[Col] : T{});
  return TSharedArray<T>(std::move(Result));
}

// --- most frequent value ----------------------------------------------------------------------

// Keys as counted: numbers by value, byte strings case-free (whatever the caller's flag).
template <class T>
bool SameKey(const T& Left, const T& Right) {
  return Equal(Left, Right, false);
}

// Counts the keys in order of first appearance, picks the highest count, then looks up the first
// row that holds the winning key. Keys must hold one key per row, since the position found is
// returned as the row.
template <class T>
std::int32_t MostFrequentRow(const std::vector<T>& Keys) {
  // Without keys the seeded entry below would win with a count of 0 and match no row, so this case
  // is answered first.
  if (Keys.empty()) return -1;
  struct TEntry {
    T Key;
    int Count;
  };
  // The empty value is seeded at index 0 so that it wins ties. Its count of 0 cannot win by
  // itself, because any key present gives some entry at least 1. Keys 5, 0 tie at one each, and
  // the answer is row 1.
  std::vector<TEntry> Entries{{T{}, 0}};
  for (const T& Key : Keys) {
    std::size_t I = 0;
    while (I < Entries.size() && !SameKey(Entries[I].Key, Key)) ++I;
    // A new entry starts at 0 because the next line counts the current key for new and known
    // entries alike.
    if (I == Entries.size()) Entries.push_back({Key, 0});
    ++Entries[I].Count;
  }
  std::size_t Winner = 0;
  // The strict comparison leaves a tie with the earlier entry.
  for (std::size_t I = 1; I < Entries.size(); ++I)
    if (Entries[I].Count > Entries[Winner].Count) Winner = I;
  // Exact comparison finds the form the entry was stored in. Keys "y", "X", "x" count "X" twice,
  // and the answer is row 1, where that form first stands.
  for (std::size_t Row = 0; Row < Keys.size(); ++Row)
    if (Keys[Row] == Entries[Winner].Key) return static_cast<std::int32_t>(Row);
  return -1;  // not reached: the winner was counted from some row's key in that very form
}

template <class T>
std::vector<T> NumberKeys(const TSharedArray<TSharedArray<T>>& Arr, std::int32_t Col) {
  // Rows too short for the column arrive here as 0 and are counted as zeros.
  const TSharedArray<T> Cells = Column(Arr, Col);
  return std::vector<T>(Cells.begin(), Cells.end());
}

// Text keys are counted as byte strings in both forms.
template <class T>
std::vector<AnsiString> TextKeys(const TSharedArray<TSharedArray<T>>& Arr, std::int32_t Col,
                                 bool CaseSensitive) {
  // Trimming and folding happen before the change to byte strings. A UTF-16 key that becomes empty
  // in that change is counted together with the cells that really are empty.
  std::vector<AnsiString> Keys;
  for (const T& Cell : Column(Arr, Col))
    Keys.push_back(AnsiString(AsText(PreparedText(Cell, CaseSensitive))));
  return Keys;
}

}  // namespace

std::int32_t IndexInArray(std::span<const AnsiString> Arr, const AnsiString& Value,
                          bool CaseSensitive) {
  return IndexOf<typename decltype(Arr)::value_type>(Arr, Value, CaseSensitive);
}
std::int32_t IndexInArray(std::span<const std::u16string> Arr, const std::u16string& Value,
                          bool CaseSensitive) {
  return IndexOf<typename decltype(Arr)::value_type>(Arr, Value, CaseSensitive);
}
std::int32_t IndexInArray(std::span<const std::int32_t> Arr, std::int32_t Value) {
  // Numbers have no case; the flag only fills the parameter.
  return IndexOf<typename decltype(Arr)::value_type>(Arr, Value, true);
}
std::int32_t IndexInArray(std::span<const std::uint32_t> Arr, std::uint32_t Value) {
  return IndexOf<typename decltype(Arr)::value_type>(Arr, Value, true);
}
std::int32_t IndexInArray(std::span<const double> Arr, double Value) {
  return IndexOf<typename decltype(Arr)::value_type>(Arr, Value, true);
}
std::int32_t IndexInArray(const TArrayofObjects& Arr, Platform::TObject* Value) {
  // Naming the element type lets the array convert to a span, which deduction from the argument
  // would not consider. Pointers are compared by value, so a nullptr Value finds the first empty
  // cell.
  return IndexOf<Platform::TObject*>(Arr, Value, true);
}

bool InArray(std::span<const AnsiString> Arr, const AnsiString& Value, bool CaseSensitive) {
  return IndexInArray(Arr, Value, CaseSensitive) > -1;
}
bool InArray(std::span<const std::u16string> Arr, const std::u16string& Value, bool CaseSensitive) {
  return IndexInArray(Arr, Value, CaseSensitive) > -1;
}
bool InArray(std::span<const std::int32_t> Arr, std::int32_t Value) {
  return IndexInArray(Arr, Value) > -1;
}
bool InArray(std::span<const std::uint32_t> Arr, std::uint32_t Value) {
  return IndexInArray(Arr, Value) > -1;
}
bool InArray(std::span<const double> Arr, double Value) { return IndexInArray(Arr, Value) > -1; }
bool InArray(const TArrayofObjects& Arr, Platform::TObject* Value) {
  return IndexInArray(Arr, Value) > -1;
}

// Looks inside the elements, unlike InArray: "b" is found in "abc".
bool PosInArray(std::span<const AnsiString> Arr, const AnsiString& Value) {
  return Contains(Arr, Value);
}
bool PosInArray(std::span<const std::u16string> Arr, const std::u16string& Value) {
  return Contains(Arr, Value);
}

bool IsNumArray(const TArrayOfAnsiStrings& Arr) { return AllNumeric(Arr); }
bool IsNumArray(const TTwoDArrayOfAnsiString& Arr) { return AllRowsNumeric(Arr); }
bool IsNumArray(const TArrayOfUnicodeStrings& Arr) { return AllNumeric(Arr); }
bool IsNumArray(const TTwoDArrayOfUnicodeString& Arr) { return AllRowsNumeric(Arr); }

TArrayofInteger GetRangeSet(const TArrayofInteger& Arr) { return NumberSet(Arr); }
TArrayofLongWord GetRangeSet(const TArrayofLongWord& Arr) { return NumberSet(Arr); }
TArrayOfAnsiStrings GetRangeSet(const TArrayOfAnsiStrings& Arr, bool CaseSensitive) {
  return TextSet(Arr, CaseSensitive);
}
TArrayOfUnicodeStrings GetRangeSet(const TArrayOfUnicodeStrings& Arr, bool CaseSensitive) {
  return TextSet(Arr, CaseSensitive);
}

// The trailing underscore keeps the parameter from hiding the Column template that the body calls.
TArrayOfAnsiStrings GetColunm(const TTwoDArrayOfAnsiString& Arr, std::int32_t Column_) {
  return Column(Arr, Column_);
}
TArrayOfUnicodeStrings GetColunm(const TTwoDArrayOfUnicodeString& Arr, std::int32_t Column_) {
  return Column(Arr, Column_);
}
TArrayofInteger GetColunm(const TTwoDArrayofInteger& Arr, std::int32_t Column_) {
  return Column(Arr, Column_);
}
TArrayofLongWord GetColunm(const TTwoDArrayofLongWord& Arr, std::int32_t Column_) {
  return Column(Arr, Column_);
}

TArrayOfAnsiStrings GetColunmRangeSet(const TTwoDArrayOfAnsiString& Arr, std::int32_t Column_,
                                      bool CaseSensitive) {
  // Rows too short for the column contribute an empty text, so one such row is enough to put the
  // empty text at the front of the set.
  return TextSet(Column(Arr, Column_), CaseSensitive);
}
TArrayOfUnicodeStrings GetColunmRangeSet(const TTwoDArrayOfUnicodeString& Arr, std::int32_t Column_,
                                         bool CaseSensitive) {
  return TextSet(Column(Arr, Column_), CaseSensitive);
}
TArrayofInteger GetColunmRangeSet(const TTwoDArrayofInteger& Arr, std::int32_t Column_) {
  return NumberSet(Column(Arr, Column_));
}

// Returns a row index, not the value or its count. For cells "b", "A", "a" the answer is 1 whether
// or not case counts.
std::int32_t MaxNoOccurancesInCol(const TTwoDArrayOfAnsiString& Arr, std::int32_t Column_,
                                  bool CaseSensitive) {
  return MostFrequentRow(TextKeys(Arr, Column_, CaseSensitive));
}
std::int32_t MaxNoOccurancesInCol(const TTwoDArrayOfUnicodeString& Arr, std::int32_t Column_,
                                  bool CaseSensitive) {
  return MostFrequentRow(TextKeys(Arr, Column_, CaseSensitive));
}
// Short rows can decide the result: rows {7} and {} at column 0 give keys 7 and 0, the tie goes to
// 0, and the answer is row 1.
std::int32_t MaxNoOccurancesInCol(const TTwoDArrayofInteger& Arr, std::int32_t Column_) {
  return MostFrequentRow(NumberKeys(Arr, Column_));
}
std::int32_t MaxNoOccurancesInCol(const TTwoDArrayofLongWord& Arr, std::int32_t Column_) {
  return MostFrequentRow(NumberKeys(Arr, Column_));
}

TArrayofLongWord StrArrayToInt(const TArrayOfAnsiStrings& Arr, std::int32_t Default) {
  return ToLongWords(Arr, Default);
}
TArrayofLongWord StrArrayToInt(const TArrayOfUnicodeStrings& Arr, std::int32_t Default) {
  return ToLongWords(Arr, Default);
}

}  // namespace Rowmill
