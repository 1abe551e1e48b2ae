/*
 * Copies arrays into string lists and reads string lists back into arrays. Filling runs through
 * two templates that check the list, clear it and append line by line, while the LineOf overloads
 * turn an item or a whole row into UTF-16 text. Reading narrows each line to a byte string and,
 * for the grid forms, splits it at the separator. Nothing is kept between calls.
 */
#include "Rowmill/ArrayStringLists.h"

#include <cstdint>
#include <vector>

#include "Platform/Exception.h"
#include "Rowmill/ArrayText.h"
#include "Rowmill/ArrayTokenizers.h"
#include "Rowmill/ElementOps.h"

namespace Rowmill {
namespace {

using Platform::TObject;
using Platform::TStrings;
using Platform::UnicodeString;

// Must run before Clear, so that a null list raises instead of being dereferenced.
void RequireList(const TStrings* List) {
  if (List == nullptr) throw Platform::Exception("PopulateStringsFromArray");
}

UnicodeString LineOf(const AnsiString& Item) { return AsText(Item); }
// Returns the array's own element without a copy, so the result must not outlive the array.
const UnicodeString& LineOf(const UnicodeString& Item) { return Item; }
UnicodeString LineOf(const TArrayOfAnsiStrings& Row, char16_t Separator) {
  // Narrowing the separator keeps its low byte: U+0141 becomes 0x41, the letter A.
  return AsText(ArrayAsSeperatedString(Row, Bytewell::AnsiChar(Separator), false));
}
UnicodeString LineOf(const TArrayOfUnicodeStrings& Row, char16_t Separator) {
  return ArrayAsSeperatedString(Row, Separator, false);
}

// Lines(I) gives line I; each line takes object I while Objects has one.
template <class TLine>
void Populate(TStrings* List, int Count, const TArrayofObjects& Objects, TLine Line) {
  RequireList(List);
  List->Clear();
  for (int I = 0; I < Count; ++I) {
    if (I < Objects.Length())
      List->AddObject(Line(I), Objects[I]);
    else
      List->Add(Line(I));
  }
}

template <class T>
void PopulateWithOne(TStrings* List, const TSharedArray<T>& Arr, TObject* Object) {
  RequireList(List);
  List->Clear();
  for (const T& Item : Arr) {
    if (Object != nullptr)
      List->AddObject(LineOf(Item), Object);
    else
      List->Add(LineOf(Item));
  }
}

TTwoDArrayOfAnsiString SplitLines(const TStrings* List, Bytewell::AnsiChar Separator,
                                  TArrayofLongWord* Numbers) {
  // Done before the null check, so that a null list does not leave the caller with numbers from an
  // earlier call.
  if (Numbers != nullptr) *Numbers = TArrayofLongWord();
  if (List == nullptr) return TTwoDArrayOfAnsiString();
  std::vector<TArrayOfAnsiStrings> Rows;
  std::vector<std::uint32_t> Tags;
  for (int I = 0; I < List->Count(); ++I) {
    // The line is narrowed before it is split, so one character above 255 empties the whole line
    // and gives an empty row, not just an empty field.
    Rows.push_back(GetArrayFromString(AnsiString(List->Strings(I)), Separator, false, true, false));
    // Pushed for each line, with or without an object, so Numbers[I] stays matched to row I. An
    // address of 0x10000002A would be stored as 42.
    Tags.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(List->Objects(I))));
  }
  // Assigned after the loop, so an exception part way leaves Numbers empty rather than half
  // filled.
  if (Numbers != nullptr) *Numbers = TArrayofLongWord(std::move(Tags));
  return TTwoDArrayOfAnsiString(std::move(Rows));
}

}  // namespace

void PopulateStringsFromArray(TStrings* List, const TArrayOfAnsiStrings& Arr,
                              const TArrayofObjects& Objects) {
  Populate(List, Arr.Length(), Objects, [&Arr](int I) { return LineOf(Arr[I]); });
}
void PopulateStringsFromArray(TStrings* List, const TArrayOfUnicodeStrings& Arr,
                              const TArrayofObjects& Objects) {
  // The lambda returns by value, so the reference from LineOf is copied here before the list sees
  // it.
  Populate(List, Arr.Length(), Objects, [&Arr](int I) { return LineOf(Arr[I]); });
}
void PopulateStringsFromArray(TStrings* List, const TTwoDArrayOfAnsiString& Arr, char16_t Separator,
                              const TArrayofObjects& Objects) {
  Populate(List, Arr.Length(), Objects,
           [&Arr, Separator](int I) { return LineOf(Arr[I], Separator); });
}
void PopulateStringsFromArray(TStrings* List, const TTwoDArrayOfUnicodeString& Arr,
                              char16_t Separator, const TArrayofObjects& Objects) {
  Populate(List, Arr.Length(), Objects,
           [&Arr, Separator](int I) { return LineOf(Arr[I], Separator); });
}
void PopulateStringsFromArray(TStrings* List, const TArrayOfUnicodeStrings& Arr, TObject* Object) {
  PopulateWithOne(List, Arr, Object);
}
void PopulateStringsFromArray(TStrings* List, const TArrayOfAnsiStrings& Arr, TObject* Object) {
  PopulateWithOne(List, Arr, Object);
}

TArrayOfAnsiStrings BuildArrayFromTStrings(const TStrings* List) {
  // Reading treats a null list as an empty one, whereas filling raises.
  if (List == nullptr) return TArrayOfAnsiStrings();
  std::vector<AnsiString> Lines;
  Lines.reserve(static_cast<std::size_t>(List->Count()));
  for (int I = 0; I < List->Count(); ++I) Lines.emplace_back(List->Strings(I));
  return TArrayOfAnsiStrings(std::move(Lines));
}
TTwoDArrayOfAnsiString BuildArrayFromTStrings(const TStrings* List, Bytewell::AnsiChar Separator,
                                              TArrayofLongWord& Numbers) {
  return SplitLines(List, Separator, &Numbers);
}
TTwoDArrayOfAnsiString BuildArrayFromTStrings(const TStrings* List, Bytewell::AnsiChar Separator) {
  return SplitLines(List, Separator, nullptr);
}

}  // namespace Rowmill
