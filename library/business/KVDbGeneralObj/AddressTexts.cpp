// The address's texts: street types and qualifiers, the key of the address index, the suburb
// parts, the lines of a letter and the same-place test.

#include <algorithm>
#include <exception>

#include "KVDbGeneralObj/ByteTextHelpers.h"
#include "KVDbGeneralObj/CityTableLookup.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "Rowmill/ArrayTokenizers.h"
#include "Textloom/Names.h"
#include "Textloom/Numbers.h"
#include "Textloom/StreetNumbers.h"
#include "Textloom/StreetTypes.h"

namespace KVDbGeneralObj {

namespace {

// An index key is cut to this length: the supplementary index keeps keys of at most 250.
constexpr int MaxIndexKeyLength = 250;

// Cuts a text into words at blanks, trimmed first. The callers here look at Length() before they
// index, as a blank text may give no word at all.
Rowmill::TArrayOfAnsiStrings Words(const AnsiString& Text) {
  return Rowmill::GetArrayFromString(TrimA(Text), ' ', true, false, true);
}

// The qualifier row of a street type's second word; 0 when there is none (row 0 is the blank
// "no qualifier" row).
int QualifierRow(const AnsiString& StrAve) {
  const Rowmill::TArrayOfAnsiStrings Parts = Words(StrAve);
  if (Parts.Length() < 2) return 0;
  // A negative answer from the matcher becomes row 0, so the callers need a single test, Row > 0,
  // for both "unknown" and "blank".
  return std::max(0, Textloom::MatchRoadStreetQual(Parts[1]));
}

// Joins the last line to the one before it while there are more than MaxLines.
Rowmill::TArrayOfAnsiStrings FitLines(std::vector<AnsiString> Lines, int MaxLines,
                                      const AnsiString& Joint) {
  // Empty lines go first: otherwise they would use up the line limit and leave a joint with
  // nothing beside it.
  std::erase_if(Lines, [](const AnsiString& Line) { return Line.IsEmpty(); });
  // Joining from the back keeps the first lines whole. With MaxLines 2, "The Towers", "12 Main
  // Street" and "Smalltown, 4000" become "The Towers" and "12 Main Street, Smalltown, 4000". The
  // second condition keeps one line to join to, whatever the limit.
  while (static_cast<int>(Lines.size()) > MaxLines && Lines.size() > 1) {
    AnsiString Last = Lines.back();
    Lines.pop_back();
    Lines.back() = Lines.back() + Joint + Last;
  }
  return Rowmill::TArrayOfAnsiStrings(std::move(Lines));
}

}  // namespace

// Turns a typed street type into the table's short form by looking up its first word and, if there
// are more, its last word as qualifier. An unknown first word gives an empty text, on which
// SearchAddresses keeps what was typed.
AnsiString TKVDbAddressOnly::ValidStreetType(const AnsiString& ATestType, bool /*ABestGuess*/) {
  if (ATestType.IsEmpty()) return AnsiString();
  const Rowmill::TArrayOfAnsiStrings Parts = Words(ATestType);
  if (Parts.Length() == 0) return AnsiString();
  const int Row = Textloom::MatchRoadStreet(Parts[0], true);
  if (Row < 0) return AnsiString();
  AnsiString Result(Textloom::CAveRoadArray[static_cast<std::size_t>(Row)]);
  if (Parts.Length() >= 2) {
    const int Qualifier = Textloom::MatchRoadStreetQual(Parts[Parts.High()]);
    if (Qualifier > 0) {
      // Nothing is put between the two texts here, so a blank between type and qualifier has to
      // come from the qualifier table's own entry.
      Result = Result + AnsiString(Textloom::CAveRoadQual[static_cast<std::size_t>(Qualifier)]);
    }
  }
  return Result;
}

// Looks up the first word alone; AddressAsArray adds the qualifier as a part of its own.
AnsiString TKVDbAddressOnly::StrAveLong() const {
  const Rowmill::TArrayOfAnsiStrings Parts = Words(FStrAve);
  if (Parts.Length() == 0) return AnsiString();
  const int Row = Textloom::MatchRoadStreet(Parts[0], true);
  if (Row < 0) return AnsiString();
  return AnsiString(Textloom::CAveRoadFullArray[static_cast<std::size_t>(Row)]);
}

AnsiString TKVDbAddressOnly::StrAveQualifier() const {
  const int Row = QualifierRow(FStrAve);
  return Row > 0 ? AnsiString(Textloom::CAveRoadQual[static_cast<std::size_t>(Row)]) : AnsiString();
}

AnsiString TKVDbAddressOnly::StrAveQualifierLong() const {
  const int Row = QualifierRow(FStrAve);
  return Row > 0 ? AnsiString(Textloom::CAveRoadFullQual[static_cast<std::size_t>(Row)])
                 : AnsiString();
}

// SearchAddresses relies on the sign: 0 ends its choice of a best row, while a negative value
// moves the best row on to the one just compared.
int TKVDbAddressOnly::MatchStreetNumbers(const AnsiString& ANumber1, const AnsiString& ANumber2) {
  return Textloom::CompareSeparatedNumbers(TrimA(ANumber1), TrimA(ANumber2));
}

bool TKVDbAddressOnly::ReallyGoodAddressMatch(TKVDbAddressOnly* ATestObj) {
  if (ATestObj == this) return true;
  if (ATestObj == nullptr) return false;
  // One shared part is enough: "OTHERTOWN, 4000" and "SMALLTOWN, 4000" go on to the street test.
  // Two addresses without city texts also pass, since empty equals empty.
  if (PostCode() != ATestObj->PostCode() && Suburb() != ATestObj->Suburb()) return false;
  const AnsiString Mine = UpperA(FStrName);
  const AnsiString Theirs = UpperA(ATestObj->FStrName);
  if (Mine == Theirs) {
    return FStrAve == ATestObj->FStrAve && Textloom::MatchStreetNo(FStrNo, ATestObj->FStrNo);
  }
  // Long names that contain one another are the same street written more or less fully.
  constexpr int ShortName = 16;
  // Both names need 16 characters, so HILL does not match HILLTOP. Past this point number and type
  // are not compared.
  if (Mine.Length() < ShortName || Theirs.Length() < ShortName) return false;
  return Bytewell::Pos(Mine, Theirs) > 0 || Bytewell::Pos(Theirs, Mine) > 0;
}

// Builds the key in the order SearchAddresses depends on: name, type, city, number. It composes
// its search key with the same "| " separator and reads the number as part 3 of a row, so a change
// of order or separator must be made in both places.
AnsiString TKVDbAddressOnly::IndexString() {
  AnsiString City = "<>";
  if (TCityTableLookup* Table = CoreAddressObj()) {
    City = Table->CityAddress(static_cast<std::uint32_t>(FCityIndex));
  }
  // A missing link list reads "No Record", an empty one "0".
  const AnsiString Residents =
      FNameLinks ? IntText(static_cast<std::int64_t>(FNameLinks->size())) : AnsiString("No Record");
  AnsiString NotesLine = FNotes;
  // Positions count from 1, so for "Call A\r\nCall B" LineEnd is 7 and six characters are kept.
  // With no line break the position is 0 and the notes are taken whole.
  if (const int LineEnd = Bytewell::Pos("\r\n", FNotes); LineEnd > 1) {
    NotesLine = Bytewell::Copy(FNotes, 1, LineEnd - 1);
  }
  const AnsiString Sep = "| ";
  AnsiString Key = FStrName + Sep + FStrAve + Sep + City + Sep + FStrNo + Sep + FLocationName +
                   Sep + Residents + Sep + AddressAlt1Value() + Sep + AddressAlt2Value() + Sep +
                   TrimA(NotesLine);
  // The cut falls on the end of the key, where the notes stand, so the leading parts used for
  // searching are the last to suffer.
  if (Key.Length() > MaxIndexKeyLength) Key = Bytewell::Copy(Key, 1, MaxIndexKeyLength);
  return Key;
}

AnsiString TKVDbAddressOnly::Suburb() {
  try {
    const Rowmill::TArrayOfAnsiStrings Parts =
        Rowmill::GetArrayFromString(Address2(), ',', false, true, false);
    return Parts.Length() > 0 ? Parts[0] : AnsiString();
  } catch (const std::exception&) {
    return AnsiString();  // an address text never fails its caller
  }
}

AnsiString TKVDbAddressOnly::PostCode() {
  try {
    const Rowmill::TArrayOfAnsiStrings Parts =
        Rowmill::GetArrayFromString(Address2(), ',', false, true, false);
    // A postcode is given only beside a suburb: an empty first part makes the answer empty too.
    if (Parts.Length() < 2 || Parts[0].IsEmpty()) return AnsiString();
    return Parts[1];
  } catch (const std::exception&) {
    return AnsiString();  // an address text never fails its caller
  }
}

Rowmill::TArrayOfAnsiStrings TKVDbAddressOnly::AddressAsArray(int AMaxLines, bool AExcludeSuburb,
                                                              bool /*AIncludeStateCountry*/) {
  if (AMaxLines <= 0) return {};
  std::vector<AnsiString> Lines;
  // May be empty, as may the street line below; FitLines drops such lines.
  Lines.push_back(FLocationName);
  AnsiString Street;
  for (const AnsiString& Part : {FStrNo, FStrName, StrAveLong(), TrimA(StrAveQualifierLong())}) {
    const AnsiString Trimmed = TrimA(Part);
    if (Trimmed.IsEmpty()) continue;
    Street = Street.IsEmpty() ? Trimmed : Street + " " + Trimmed;
  }
  Lines.push_back(AnsiString(Textloom::Capitalize(Street)));
  if (!AExcludeSuburb) {
    const AnsiString Place = AnsiString(Textloom::Capitalize(Suburb()));
    const AnsiString Code = PostCode();
    if (!Place.IsEmpty() || !Code.IsEmpty()) Lines.push_back(Place + ", " + Code);
  }
  return FitLines(std::move(Lines), AMaxLines, ", ");
}

bool TKVDbAddressOnly::InsertStreetToConfig() {
  TCityTableLookup* Table = CoreAddressObj();
  // Having no city table counts as success, because False is kept for a street that could not be
  // saved.
  return Table == nullptr || Table->AddStreet(this);
}

}  // namespace KVDbGeneralObj
