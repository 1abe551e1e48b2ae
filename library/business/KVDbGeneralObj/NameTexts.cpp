// The person's texts for letters and lists: friendly and formal names, initials, phones, the
// linked address's lines and the free-text postal address.

#include <exception>
#include <vector>

#include "KVDbGeneralObj/ByteTextHelpers.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "Rowmill/ArrayTokenizers.h"
#include "Textloom/CaseFreeSearch.h"
#include "Textloom/Names.h"
#include "Textloom/Titles.h"

namespace KVDbGeneralObj {

namespace {

AnsiString Capitalised(const AnsiString& Text) {
  return AnsiString(Textloom::Capitalize(Text.UnCompressedToUnicode()));
}

// Removes every occurrence of Sought from Line, ignoring case; True when one was removed.
bool RemoveNoCase(AnsiString& Line, const AnsiString& Sought) {
  if (Sought.IsEmpty()) return false;
  bool Removed = false;
  for (int At = Textloom::PosNoCase(Sought, Line); At > 0; At = Textloom::PosNoCase(Sought, Line)) {
    Line =
        Bytewell::Copy(Line, 1, At - 1) + Bytewell::Copy(Line, At + Sought.Length(), Line.Length());
    Removed = true;
  }
  return Removed;
}

// Removes Sought from the first line, counting from the last down to the third, that holds it.
void RemoveFromLaterLines(std::vector<AnsiString>& Lines, const AnsiString& Sought) {
  for (int I = static_cast<int>(Lines.size()) - 1; I >= 2; --I) {
    AnsiString& Line = Lines[static_cast<std::size_t>(I)];
    if (RemoveNoCase(Line, Sought)) {
      Line = TrimA(Line);
      return;
    }
  }
}

}  // namespace

AnsiString TKVDbName::FullFriendlyName() const {
  // The placeholder a new person holds is no name: as the edit's validation does, the first
  // given name stands in for it while it is there.
  AnsiString Familiar = FFamiliarName;
  if (UpperA(Familiar) == UpperA(FamiliarNamePlaceholder)) {
    const Rowmill::TArrayOfAnsiStrings Given =
        Rowmill::GetArrayFromString(FGivenNames, ',', false, true, false);
    Familiar = Given.Length() > 0 ? Given[0] : AnsiString();
  }
  const AnsiString Name =
      Familiar.IsEmpty() ? FHonerific + " " + FFamilyName : Familiar + " " + FFamilyName;
  return Capitalised(TrimA(Name));
}

AnsiString TKVDbName::NameAsIndex() const {
  return TrimA(FFamilyName + " " + Capitalised(FGivenNames));
}

AnsiString TKVDbName::Initials() const {
  return AnsiString(Textloom::ExtractInitials((FGivenNames + " " + FFamilyName).ASString()));
}

AnsiString TKVDbName::AddressNameLine() const {
  return FHonerific + " " + AnsiString(Textloom::ExtractInitials(FGivenNames.ASString())) + " " +
         FFamilyName;
}

AnsiString TKVDbName::HonerificFormalAddress() const {
  if (FHonerific.IsEmpty()) return AnsiString();
  return AnsiString(Textloom::FormalAddressHonerfic(FHonerific.ASString()));
}

AnsiString TKVDbName::PhoneList(char ASep) const {
  return PhoneNumber() + ASep + FMobilePhoneNumber + ASep + FaxNumber();
}

AnsiString TKVDbName::Address1() {
  try {
    if (TKVDbAddressOnly* Address = GetAddressObj()) return Address->Address1();
  } catch (const std::exception&) {
    // An address text never fails its caller.
  }
  return AnsiString();
}

AnsiString TKVDbName::Address2() {
  try {
    if (TKVDbAddressOnly* Address = GetAddressObj()) return Address->Address2();
  } catch (const std::exception&) {
    // An address text never fails its caller.
  }
  return AnsiString();
}

AnsiString TKVDbName::Suburb() {
  try {
    if (TKVDbAddressOnly* Address = GetAddressObj()) return Address->Suburb();
  } catch (const std::exception&) {
    // An address text never fails its caller.
  }
  return AnsiString();
}

AnsiString TKVDbName::PostCode() {
  try {
    if (TKVDbAddressOnly* Address = GetAddressObj()) return Address->PostCode();
  } catch (const std::exception&) {
    // An address text never fails its caller.
  }
  return AnsiString();
}

Rowmill::TArrayOfAnsiStrings TKVDbName::AddressAsArray(int AMaxLines, bool AExcludeSuburb) {
  if (AMaxLines <= 0) return {};
  if (TKVDbAddressOnly* Address = GetAddressObj()) {
    return Address->AddressAsArray(AMaxLines, AExcludeSuburb, false);
  }
  Rowmill::TArrayOfAnsiStrings Lines;
  Lines.SetLength(5);
  return Lines;
}

Rowmill::TArrayOfAnsiStrings TKVDbName::PostalAddress(int AMaxLines, bool AExcludeSuburb) {
  Rowmill::TArrayOfAnsiStrings Lines = PostalAddressFromExtra(AMaxLines, "", "");
  if (Lines.Length() == 0 && AMaxLines >= 1) Lines = AddressAsArray(AMaxLines, AExcludeSuburb);
  return Lines;
}

Rowmill::TArrayOfAnsiStrings TKVDbName::PostalAddressFromExtra(
    int AMaxLines, const AnsiString& AExcludePostCode, const AnsiString& AExcludeSuburb) const {
  if (FExtraPostalAddress.IsEmpty() || AMaxLines < 1) return {};
  Rowmill::TArrayOfAnsiStrings Split =
      Rowmill::GetArrayFromString(FExtraPostalAddress, ',', false, true, false);
  if (Split.Length() < 2 && Bytewell::Pos("P.", FExtraPostalAddress) == 0) {
    Split = Rowmill::GetArrayFromString(FExtraPostalAddress, '.', false, true, false);
  }
  std::vector<AnsiString> Lines(Split.begin(), Split.end());
  if (!Lines.empty()) {
    AnsiString& First = Lines.front();
    First = Capitalised(First);
    if (const int At = Bytewell::Pos("Po B", First); At > 0) First.SetData(At, 'O');
  }
  if (!TrimA(AExcludePostCode).IsEmpty()) RemoveFromLaterLines(Lines, TrimA(AExcludePostCode));
  if (!TrimA(AExcludeSuburb).IsEmpty()) RemoveFromLaterLines(Lines, TrimA(AExcludeSuburb));
  std::erase_if(Lines, [](const AnsiString& Line) { return Line.IsEmpty(); });
  while (static_cast<int>(Lines.size()) > AMaxLines && Lines.size() > 1) {
    const AnsiString Last = Lines.back();
    Lines.pop_back();
    Lines.back() = Lines.back() + "," + Last;
  }
  return Rowmill::TArrayOfAnsiStrings(std::move(Lines));
}

}  // namespace KVDbGeneralObj
