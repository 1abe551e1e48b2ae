/*
 * Builds each new array in a std::vector and moves it into the shared array type at the end. The
 * integer overloads meet in two templates, where the grid form calls the flat form once per row,
 * and the overloads taking text for bytes meet in one helper. The header grid and the counting
 * routine instead size arrays with SetLength and fill them by index, so their length steps must
 * come before their element writes.
 */
#include "Rowmill/ArrayBuilding.h"

#include <limits>
#include <string>
#include <vector>

#include "Platform/Exception.h"
#include "Rowmill/CheckedArithmetic.h"

namespace Rowmill {
namespace {

template <class T>
TArrayOfAnsiStrings DecimalTexts(const TSharedArray<T>& Arr) {
  std::vector<AnsiString> Texts;
  Texts.reserve(static_cast<std::size_t>(Arr.Length()));
  // std::to_string is chosen by T, so the LongWord 4294967295 prints as such and not as -1. The
  // temporary string lives until emplace_back returns, so the view stays valid while the
  // AnsiString is constructed.
  for (T Value : Arr) Texts.emplace_back(std::string_view(std::to_string(Value)));
  return TArrayOfAnsiStrings(std::move(Texts));
}

template <class T>
TTwoDArrayOfAnsiString DecimalTextRows(const TSharedArray<TSharedArray<T>>& Arr) {
  std::vector<TArrayOfAnsiStrings> Rows;
  Rows.reserve(static_cast<std::size_t>(Arr.Length()));
  for (const TSharedArray<T>& Row : Arr) Rows.push_back(DecimalTexts(Row));
  return TTwoDArrayOfAnsiString(std::move(Rows));
}

TArrayOfAnsiStrings ToBytes(std::span<const std::u16string> Texts) {
  std::vector<AnsiString> Result;
  Result.reserve(Texts.size());
  for (const std::u16string& Text : Texts) Result.emplace_back(Text);
  return TArrayOfAnsiStrings(std::move(Result));
}

}  // namespace

TArrayOfAnsiStrings StringArrayOfValue(const TArrayofInteger& Arr) { return DecimalTexts(Arr); }
TArrayOfAnsiStrings StringArrayOfValue(const TArrayofLongWord& Arr) { return DecimalTexts(Arr); }
TTwoDArrayOfAnsiString StringArrayOfValue(const TTwoDArrayofInteger& Arr) {
  return DecimalTextRows(Arr);
}
TTwoDArrayOfAnsiString StringArrayOfValue(const TTwoDArrayofLongWord& Arr) {
  return DecimalTextRows(Arr);
}

TArrayOfAnsiStrings GetAnsiArrayFromConstArray(std::span<const std::u16string> Texts) {
  return ToBytes(Texts);
}
TArrayOfAnsiStrings GetAnsiArrayFromConstArray(std::initializer_list<std::u16string> Texts) {
  // The elements of an initializer list lie side by side in memory that outlives this call, so a
  // span over them is enough.
  return ToBytes(std::span<const std::u16string>(Texts.begin(), Texts.size()));
}
TArrayOfUnicodeStrings GetUnicodeArrayFromConstArray(std::span<const std::u16string> Texts) {
  return TArrayOfUnicodeStrings(std::vector<std::u16string>(Texts.begin(), Texts.end()));
}
TArrayOfUnicodeStrings GetUnicodeArrayFromConstArray(std::initializer_list<std::u16string> Texts) {
  return TArrayOfUnicodeStrings(std::vector<std::u16string>(Texts));
}
TArrayOfReal GetRealArrayFromConstArray(std::span<const double> Values) {
  return TArrayOfReal(std::vector<double>(Values.begin(), Values.end()));
}
TArrayOfReal GetRealArrayFromConstArray(std::initializer_list<double> Values) {
  return TArrayOfReal(std::vector<double>(Values));
}

TTwoDArrayOfAnsiString GetTwoDAnsiArrayWithHeader(const std::u16string& Header, std::int32_t Rows) {
  // The header row makes Rows + 1 rows, which must still be an Integer count.
  if (Rows < 0 || (!Header.empty() && Rows == std::numeric_limits<std::int32_t>::max()))
    throw Platform::ERangeError("Range check error");
  TTwoDArrayOfAnsiString Result;
  if (Header.empty()) {
    Result.SetLength(Rows);
  } else {
    Result.SetLength(Rows + 1);
    // After SetLength(Rows + 1) the last index is Rows: with Rows = 3 the grid has 4 rows and the
    // header goes to index 3.
    Result[Rows] = TArrayOfAnsiStrings{AnsiString(Header)};
  }
  return Result;
}

void IncrementArrayByStrings(TArrayofInteger& Counts, const Platform::TStringList* Keys,
                             const Platform::TStrings* Values) {
  if (Keys == nullptr || Values == nullptr) return;
  // Must precede the loop: every index Find yields for a key is then a valid index into Counts.
  if (Counts.Length() < Keys->Count()) Counts.SetLength(Keys->Count());
  for (int I = 0; I < Values->Count(); ++I) {
    int Index = 0;
    // CheckedAdd raises before the assignment, so a count already at 2147483647 keeps its value.
    if (Keys->Find(Values->Strings(I), Index)) Counts[Index] = CheckedAdd(Counts[Index], 1);
  }
}

}  // namespace Rowmill
