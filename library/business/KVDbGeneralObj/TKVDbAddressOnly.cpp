// The address's construction, stored form, validation and plain properties; the layout of the
// stored form is drawn in TKVDbAddressOnly.h. Residents are in AddressResidents.cpp, texts and
// street types in AddressTexts.cpp.

#include "KVDbGeneralObj/TKVDbAddressOnly.h"

#include <cstdint>
#include <limits>

#include "KVDbGeneralObj/ByteTextHelpers.h"
#include "KVDbGeneralObj/CityTableLookup.h"
#include "Keepsake/StreamIO.h"
#include "Platform/Exception.h"
#include "Platform/TList.h"
#include "Rowmill/ArrayText.h"
#include "Textloom/AddressLines.h"
#include "Textloom/Lines.h"

namespace KVDbGeneralObj {

// An address stores just a one-byte position in each of these two lists. Reordering a list
// therefore changes the text shown for addresses already saved.
Rowmill::TArrayOfAnsiStrings AddressAlt1Values;
Rowmill::TArrayOfAnsiStrings AddressAlt2Values;

namespace {

// The data versions from which each later field is stored (present when greater).
constexpr std::uint16_t PrimeResidentFrom = 20404;
constexpr std::uint16_t LocationNameFrom = 20500;
// The tests are strictly greater: a record of version 20806 has the prime resident and the
// location name, but no alternative values, notes or extension index.
constexpr std::uint16_t AltValuesAndNotesFrom = 20806;
constexpr std::uint16_t ExtensionIndexFrom = 20904;

// A position past the end gives an empty text instead of reading outside the list: with three
// values, positions 0 to 2 answer and 3 is empty.
AnsiString AltValueAt(const Rowmill::TArrayOfAnsiStrings& Values, std::uint8_t Index) {
  return Index < Values.Length() ? Values[Index] : AnsiString();
}

}  // namespace

// Number and name start as placeholders that ValidateAddress refuses, so a new address does not
// validate until both are replaced.
TKVDbAddressOnly::TKVDbAddressOnly(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
    : TKvDbNmAddBase(IntOwnerList, IntOwner),
      FStrNo(StrNoPlaceholder),
      FStrName(StrNamePlaceholder) {}

TKVDbAddressOnly::~TKVDbAddressOnly() = default;

// Takes the parts as given. The street type does not pass through ValidStreetType as it does in
// SetStrAve, so an unknown one is kept until ValidateAddress reports it.
std::unique_ptr<TKVDbAddressOnly> TKVDbAddressOnly::CreateWithFormattedData(
    const AnsiString& AStrNo, const AnsiString& AStrNm, const AnsiString& AStrType,
    std::uint32_t ASuburbIndex) {
  auto Address = std::make_unique<TKVDbAddressOnly>(nullptr, nullptr);
  Address->FStrNo = AStrNo;
  Address->FStrName = AStrNm;
  Address->FStrAve = AStrType;
  Address->FCityIndex = static_cast<std::int32_t>(ASuburbIndex);
  return Address;
}

std::unique_ptr<TKVDbAddressOnly> TKVDbAddressOnly::CreateWithUnFormattedData(
    const AnsiString& AData) {
  auto Address = std::make_unique<TKVDbAddressOnly>(nullptr, nullptr);
  Address->SetAddress1(AData);
  return Address;
}

void TKVDbAddressOnly::Store(Platform::TStream& S) {
  // PreGetIndexNo and SetNameLink run inside this method, and a Store reached again from within it
  // raises here instead of writing one record into the middle of another.
  if (FAddStoring) throw Platform::Exception("Multiple Entry to TKVDbAddressOnly.Store");
  // Clears the flag on every way out, exceptions included. Otherwise one failed Store would make
  // all later ones raise.
  struct TStoring {
    bool& Flag;
    ~TStoring() { Flag = false; }
  } Guard{FAddStoring};
  FAddStoring = true;

  // Runs before the first byte is written, so whatever the number and the link change in the
  // fields below goes out with this same record.
  if (!InDataRefreshOnly()) {
    PreGetIndexNo();
    if (TKVDbName* Waiting = FWaitingLink) {
      SetNameLink(Waiting, false);
      // Cleared after the link is made, so a SetNameLink that raises leaves the name waiting for
      // the next Store.
      FWaitingLink = nullptr;
    }
  }

  TKvDbNmAddBase::Store(S);
  // A list never created is written empty; Load leaves it uncreated again.
  Platform::TList Residents;
  if (FNameLinks) {
    for (std::int32_t Number : *FNameLinks) {
      // The list's pointer slots carry plain record numbers, which Load casts back. They must not
      // be dereferenced or freed as objects.
      Residents.Add(reinterpret_cast<void*>(static_cast<std::intptr_t>(Number)));
    }
  }
  WriteStrmListAsIntegers(S, &Residents);
  WriteStrmString(S, FStrNo);
  WriteStrmString(S, FStrName);
  WriteStrmString(S, FStrAve);
  Keepsake::WriteInt32(S, FCityIndex);
  Keepsake::WriteInt32(S, FPrimeResidentNameIdx);
  WriteStrmString(S, FLocationName);
  Keepsake::WriteByte(S, FAddressAlt1Index);
  Keepsake::WriteByte(S, FAddressAlt2Index);
  // Blank lines are dropped from the written text alone; FNotes in memory keeps them until the
  // address is loaded again.
  WriteStrmString(S, Textloom::RemoveBlankLines(FNotes));
  Keepsake::WriteInt32(S, FApplicationExtensionDataIndex);
}

void TKVDbAddressOnly::Load(Platform::TStream& S) {
  TKvDbNmAddBase::Load(S);
  Platform::TList Residents;
  ReadStrmListAsIntegers(S, &Residents);
  if (Residents.Count() > 0) {
    std::vector<std::int32_t>& Links = NameLinks();
    // The links read replace those present and are not added to them, so loading twice does not
    // double the residents.
    Links.clear();
    for (int I = 0; I < Residents.Count(); ++I) {
      Links.push_back(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Residents.Get(I))));
    }
  }
  FStrNo = ReadStrmAnsiString(S);
  FStrName = ReadStrmAnsiString(S);
  FStrAve = ReadStrmAnsiString(S);
  FCityIndex = Keepsake::ReadInt32(S);
  // From here on, a field missing from an older record is not touched and keeps the value it had
  // before Load. The order of the reads must follow Store.
  if (Version() > PrimeResidentFrom) FPrimeResidentNameIdx = Keepsake::ReadInt32(S);
  if (Version() > LocationNameFrom) FLocationName = ReadStrmAnsiString(S);
  if (Version() > AltValuesAndNotesFrom) {
    FAddressAlt1Index = Keepsake::ReadByte(S);
    FAddressAlt2Index = Keepsake::ReadByte(S);
    FNotes = ReadStrmAnsiString(S);
  }
  if (Version() > ExtensionIndexFrom) FApplicationExtensionDataIndex = Keepsake::ReadInt32(S);
}

// Load leaves the links alone when the record has no residents, so dropping them here is what
// removes old links if the stored address has since lost its last resident.
void TKVDbAddressOnly::ResetBeforeReload() {
  FNameLinks.reset();
  TKvDbNmAddBase::ResetBeforeReload();
}

KvDbGeneralBaseObjs::TEditDialogClassRef TKVDbAddressOnly::EditDialogClass() {
  return KvDbGeneralBaseObjs::FindEditDialogClass("TDlgEditAddress");
}

// Creates the list on first use. Store tests FNameLinks itself instead of calling this, so storing
// does not create a list.
std::vector<std::int32_t>& TKVDbAddressOnly::NameLinks() {
  if (!FNameLinks) FNameLinks.emplace();
  return *FNameLinks;
}

bool TKVDbAddressOnly::ValidateAddress() {
  FValidationErrors = AnsiString();
  // One remaining placeholder, in any letter case, is enough to refuse the address, and the street
  // type is then not looked at.
  if (UpperA(FStrNo) == UpperA(StrNoPlaceholder) ||
      UpperA(FStrName) == UpperA(StrNamePlaceholder)) {
    FValidationErrors = "Need to provide Street name and number";
    return false;
  }
  // An empty street type is allowed. A given one is illegal when ValidStreetType answers with an
  // empty text.
  if (!FStrAve.IsEmpty() && ValidStreetType(FStrAve, false).IsEmpty()) {
    FValidationErrors = FValidationErrors + ":: Illegal Street Type";
    return false;
  }
  return true;
}

bool TKVDbAddressOnly::ValidateEdit() {
  const bool Valid = ValidateAddress();
  if (Valid) FValidationErrors = AnsiString();
  return Valid;
}

// Gives the message of the last validation, so ValidateEdit or ValidateAddress has to run first
// for it to match the current fields.
AnsiString TKVDbAddressOnly::ValidateEditString() { return FValidationErrors; }

// Number "12", name "Main" and type "St" give "12 Main St", and a location "Mill House" makes it
// "Mill House, 12 Main St". With an empty type the line ends in a space.
AnsiString TKVDbAddressOnly::Address1() const {
  AnsiString Line = FStrNo + " " + FStrName + " " + FStrAve;
  if (!FLocationName.IsEmpty()) Line = FLocationName + ", " + Line;
  return Line;
}

// Splits the line into number, name and type. The location name is not among the results and stays
// as it was, although Address1 puts it in front.
void TKVDbAddressOnly::SetAddress1(const AnsiString& Value) {
  Textloom::ReConstructAddressLine1(Value.UnCompressedToUnicode(), FStrNo, FStrName, FStrAve);
}

AnsiString TKVDbAddressOnly::Address2() {
  try {
    if (TCityTableLookup* Table = CoreAddressObj()) {
      return Table->CityAddress(static_cast<std::uint32_t>(FCityIndex));
    }
  } catch (const std::exception&) {
    // An address text never fails its caller: a table that cannot answer gives no text.
    return AnsiString();
  }
  return AnsiString();
}

void TKVDbAddressOnly::SetAddress2(const AnsiString& Value) {
  TCityTableLookup* Table = CoreAddressObj();
  // A missing table and an unknown city both end as code 0 and raise before FCityIndex changes, so
  // the former city is kept. Address2, in contrast, answers an empty text when it has no table.
  const std::uint32_t Code = Table != nullptr ? Table->CityIndex(Value) : 0;
  if (Code == 0) throw Platform::Exception("City Not In Database " + Value.ToStdString());
  FCityIndex = static_cast<std::int32_t>(Code);
}

void TKVDbAddressOnly::SetStrAve(const AnsiString& Value) {
  // Keeps what ValidStreetType returns, not the text passed in, so a type it does not recognise is
  // stored as empty.
  FStrAve = ValidStreetType(Value, false);
}

AnsiString TKVDbAddressOnly::AddressAlt1Value() const {
  return AltValueAt(AddressAlt1Values, FAddressAlt1Index);
}

AnsiString TKVDbAddressOnly::AddressAlt2Value() const {
  return AltValueAt(AddressAlt2Values, FAddressAlt2Index);
}

void TKVDbAddressOnly::SetAddressAlt1Value(const AnsiString& Value) {
  FAddressAlt1Index = Rowmill::SetIndexFromArray(Value, AddressAlt1Values);
}

void TKVDbAddressOnly::SetAddressAlt2Value(const AnsiString& Value) {
  FAddressAlt2Index = Rowmill::SetIndexFromArray(Value, AddressAlt2Values);
}

void TKVDbAddressOnly::SetUseExistingAddressObject(TKVDbAddressOnly* Value) {
  if (Value == nullptr) {
    FUseExistingAddressObject = nullptr;
    return;
  }
  // An address without a number, or one with this address's own number, is ignored and the earlier
  // choice stays. Only nullptr clears it.
  if (Value->index() == 0 || Value->index() == index()) return;
  FUseExistingAddressObject = Value;
}

// Looks the city table up through the database once and then reuses the pointer. The answer can be
// nullptr, which callers must test as Address2 and SetAddress2 do.
TCityTableLookup* TKVDbAddressOnly::CoreAddressObj() {
  // Not remembered while there is none: a table made later is found on the next use.
  if (FCoreAddressObj == nullptr) FCoreAddressObj = FindCityTable(DbFileRef());
  return FCoreAddressObj;
}

}  // namespace KVDbGeneralObj
