// The city table: its stored form (drawn in TCoreAddressObj.h), its codes and texts, its
// streets and the null address.

#include "KVDbGeneralObj/TCoreAddressObj.h"

#include <exception>
#include <string>

#include "KVDbGeneralObj/ByteTextHelpers.h"
#include "KVDbGeneralObj/SaveChange.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "Keepsake/StreamIO.h"
#include "Platform/Exception.h"
#include "Rowmill/ArrayTokenizers.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Textloom/AddressLines.h"

namespace KVDbGeneralObj {

namespace {

// The data versions FROM which the two later fields are stored.
constexpr std::uint16_t NullAddressFrom = 20403;
// Both bounds are inclusive: a table of version 20403 up to 20608 holds the null address number
// but no street list, and one of 20609 holds both.
constexpr std::uint16_t StreetListFrom = 20609;

// The list keeps signed 32-bit values, so a code goes in through a cast and CodeAt casts it back.
// The bits survive both ways: 4294967295 is held as -1 and read as 4294967295.
Tallyrack::TKVItemValue CodeValue(std::uint32_t Code) {
  return Tallyrack::TKVItemValue::FromInteger(static_cast<std::int32_t>(Code));
}

std::uint32_t CodeAt(const Tallyrack::TKVStringPtrList& List, int Index) {
  return static_cast<std::uint32_t>(List.GetItemPointer(Index).AsInteger());
}

AnsiString EntryAt(const Tallyrack::TKVStringPtrList& List, int Index) {
  return AnsiString(List.Get(Index));
}

// The four comma-separated parts of an entry (fewer for a damaged one).
Rowmill::TArrayOfAnsiStrings EntryParts(const AnsiString& Entry) {
  return Rowmill::GetArrayFromString(Entry, ',', false, false, false);
}

// Copy counts from 1. An empty prefix matches every text.
bool StartsWith(const AnsiString& Text, const AnsiString& Prefix) {
  return Text.Length() >= Prefix.Length() && Bytewell::Copy(Text, 1, Prefix.Length()) == Prefix;
}

}  // namespace

TCoreAddressObj::TCoreAddressObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
    : TKvDbNmAddBase(IntOwnerList, IntOwner) {}

TCoreAddressObj::~TCoreAddressObj() = default;

KvDbGeneralBaseObjs::TEditDialogClassRef TCoreAddressObj::EditDialogClass() {
  return KvDbGeneralBaseObjs::FindEditDialogClass("TDlgCityEntry");
}

// An existing list is left as it is, so this may be called before each use. Duplicates are ignored
// only in a sorted list, hence both settings; adding a known street then changes nothing.
void TCoreAddressObj::MakeStreetList() {
  if (FStreetList) return;
  FStreetList = std::make_unique<Platform::TStringList>();
  FStreetList->SetSorted(true);
  FStreetList->SetDuplicates(Platform::dupIgnore);
}

// Writes the newest layout whatever version the table was read with. The order of the writes must
// stay that of the reads in Load, as no field carries a name or tag.
void TCoreAddressObj::Store(Platform::TStream& S) {
  TKvDbNmAddBase::Store(S);
  Keepsake::WriteInt32(S, static_cast<std::int32_t>(FNextAddressRef));
  WriteStrmListAsIntegers(S, CityList());
  Keepsake::WriteInt32(S, FNullAddressInx);
  // The list must exist here, since the next line passes its bare pointer.
  MakeStreetList();
  WriteStrmList(S, FStreetList.get());
}

void TCoreAddressObj::Load(Platform::TStream& S) {
  TKvDbNmAddBase::Load(S);
  FNextAddressRef = static_cast<std::uint32_t>(Keepsake::ReadInt32(S));
  Tallyrack::TKVStringPtrList* Cities = CityList();
  // The list raises on an equal text, so entries left from an earlier read would collide with the
  // same entries coming from the stream.
  Cities->Clear();
  ReadStrmListAsIntegers(S, Cities);
  // For an older table the member keeps its value, 0 in a new object, and 0 makes NullAddress
  // create the record on first call.
  if (Version() >= NullAddressFrom) FNullAddressInx = Keepsake::ReadInt32(S);
  if (Version() >= StreetListFrom) {
    FStreetList.reset();
    MakeStreetList();
    ReadStrmList(S, FStreetList.get());
    // A missing list has a meaning of its own: AddStreet records nothing without one. An empty
    // list on file therefore comes back as no list.
    if (FStreetList->Count() == 0) FStreetList.reset();
  }
}

// Pointers handed out earlier by CityList, StreetList or CityPostCodeOnlyList dangle after this.
// Code that can run across a reload must fetch the list again, as the changes passed to SaveChange
// do.
void TCoreAddressObj::ResetBeforeReload() {
  FCityList.reset();
  FCityPostCodeOnlyList.reset();
  FStreetList.reset();
  TKvDbNmAddBase::ResetBeforeReload();
}

Tallyrack::TKVStringPtrList* TCoreAddressObj::CityList() {
  if (!FCityList) {
    FCityList = std::make_unique<Tallyrack::TKVStringPtrList>();
    // Find needs the sorted order, and CityIndex also relies on it to reach a suburb's first
    // entry.
    FCityList->SetSorted(true);
    FCityList->SetDuplicates(Platform::dupError);
  }
  return FCityList.get();
}

// The table is sorted by text, not by code, so this walks all entries until one matches. It also
// makes FCityList when missing, which lets DeleteEntry and AddressParts use that member directly
// afterwards.
int TCoreAddressObj::CodePosition(std::uint32_t ACode) {
  Tallyrack::TKVStringPtrList* Cities = CityList();
  for (int I = 0; I < Cities->Count(); ++I) {
    if (CodeAt(*Cities, I) == ACode) return I;
  }
  return -1;
}

// City and postcode are joined and split again, so a postcode typed into the city text is handled
// too. State and country are trimmed and put in capitals: " qld " becomes "QLD". An empty answer
// means that no postcode was found.
AnsiString TCoreAddressObj::NormaliseEntry(const AnsiString& ACity, const AnsiString& AZip,
                                           const AnsiString& AState, const AnsiString& ACountry) {
  AnsiString City;
  AnsiString Zip;
  Textloom::ReConstructAddressLine2(ACity + " " + AZip, City, Zip);
  if (Zip.IsEmpty()) return AnsiString();
  const AnsiString State = UpperA(TrimA(AState));
  const AnsiString Country = UpperA(TrimA(ACountry));
  if (!State.IsEmpty() && !Country.IsEmpty()) {
    return City + "," + Zip + "," + State + "," + Country;
  }
  // Without state and country the suburb's existing entry stands for it.
  const AnsiString Prefix = City + "," + Zip + ",";
  Tallyrack::TKVStringPtrList* Cities = CityList();
  // Walks from the end, so the last entry in table order wins: of "SMALLTOWN,4000,NSW,AUSTRALIA"
  // and "SMALLTOWN,4000,QLD,AUSTRALIA" the QLD one is answered. This path is also taken when just
  // one of state and country is given, and that one is then not looked at.
  for (int I = Cities->Count() - 1; I >= 0; --I) {
    const AnsiString Entry = EntryAt(*Cities, I);
    if (StartsWith(Entry, Prefix)) return Entry;
  }
  return Prefix;
}

// AIndexOut is set even when the answer is 0, because InsertEntry goes on to add that very text.
std::uint32_t TCoreAddressObj::EntryAsLongWord(AnsiString& AIndexOut, const AnsiString& ACity,
                                               const AnsiString& AZip, const AnsiString& AState,
                                               const AnsiString& ACountry,
                                               std::uint32_t ACurrentIndex) {
  AIndexOut = NormaliseEntry(ACity, AZip, AState, ACountry);
  int Position = 0;
  if (AIndexOut.IsEmpty() || !CityList()->Find(AIndexOut, Position)) return 0;
  const std::uint32_t Code = CodeAt(*FCityList, Position);
  // With ACurrentIndex 7 and the text held by code 9 the answer is 0. InsertEntry then takes its
  // edit path, finds the text in use and raises the duplicate error.
  if (ACurrentIndex != 0 && Code != ACurrentIndex) return 0;
  return Code;
}

std::uint32_t TCoreAddressObj::InsertEntry(const AnsiString& ACity, const AnsiString& AZip,
                                           const AnsiString& AState, const AnsiString& ACountry,
                                           std::uint32_t ACurrentIndex) {
  for (const AnsiString* Part : {&ACity, &AZip, &AState, &ACountry}) {
    if (TrimA(*Part).IsEmpty()) {
      throw Platform::Exception("Requires Suburb Postcode State and Country");
    }
  }
  // Applied to the table as it stands, and again to the table as it is on file after a save
  // that another process's change refused: the code is handed out only once the table holding
  // it is saved, and comes from the counter as saved, so no two processes give out one code.
  std::uint32_t Code = 0;
  // The function passed in can run more than once, so it works out Entry and Code anew and fetches
  // the list each time. It answers false when nothing changed and no save is needed.
  const bool Saved = SaveChange(*this, [&]() -> bool {
    AnsiString Entry;
    Code = EntryAsLongWord(Entry, ACity, AZip, AState, ACountry, ACurrentIndex);
    // An edit that leaves the text as it was also ends here, with its own code.
    if (Code != 0) return false;
    Tallyrack::TKVStringPtrList* Cities = CityList();
    if (ACurrentIndex != 0) {
      // The new text must be free before the old entry goes: a collision leaves the table as
      // it was instead of losing the entry being edited.
      if (int Position = 0; Cities->Find(Entry, Position)) {
        throw Platform::Exception(Platform::SDuplicateString);
      }
      // Deleting and adding puts the entry in its new sorted place under the same code. If the
      // table has no entry of that code, the new text is still added under it.
      if (const int Old = CodePosition(ACurrentIndex); Old >= 0) Cities->Delete(Old);
      Cities->AddObject(Entry, CodeValue(ACurrentIndex));
      Code = ACurrentIndex;
      return true;
    }
    // From a counter of 0 the first entry gets code 1 and leaves the counter at 2; the next gets 3
    // and leaves 4. Since the counter rises before use, 0 stays free to mean "no entry".
    ++FNextAddressRef;
    Cities->AddObject(Entry, CodeValue(FNextAddressRef));
    Code = FNextAddressRef;
    ++FNextAddressRef;
    return true;
  });
  // Code may already hold a number that never reached the file, so it is answered only after a
  // save that succeeded.
  return Saved ? Code : 0;
}

// The check for use runs before anything is removed, so a refusal leaves the table unchanged. It
// applies only when the database is a TAddressDb; otherwise, or without a database, the entry is
// removed unchecked. The caller has to save the table.
bool TCoreAddressObj::DeleteEntry(std::uint32_t AAddressIndx) {
  if (auto* AddressDb = dynamic_cast<TAddressDb*>(DbFileRef())) {
    const std::int32_t User =
        AddressDb->FirstUseOfAddressCode(static_cast<std::int32_t>(AAddressIndx));
    if (User > 0) {
      throw Platform::Exception("This City cannot be deleted. It is still used in Object no " +
                                std::to_string(User));
    }
  }
  const int Position = CodePosition(AAddressIndx);
  if (Position < 0) return false;
  FCityList->Delete(Position);
  return true;
}

// The outputs are emptied first and again after an error, so a caller may ignore the answer and
// test the texts, as CityAddress does.
std::uint32_t TCoreAddressObj::AddressParts(std::uint32_t AAddressIndx, AnsiString& ACity,
                                            AnsiString& AZip, AnsiString& AState,
                                            AnsiString& ACountry) {
  ACity = AZip = AState = ACountry = AnsiString();
  try {
    const int Position = CodePosition(AAddressIndx);
    if (Position < 0) return 0;
    const Rowmill::TArrayOfAnsiStrings Parts = EntryParts(EntryAt(*FCityList, Position));
    AnsiString* Outputs[] = {&ACity, &AZip, &AState, &ACountry};
    // Stops at the shorter of the two: "SMALLTOWN,4000" fills city and postcode, leaves state and
    // country empty and still answers the code.
    for (int I = 0; I < 4 && I < Parts.Length(); ++I) *Outputs[I] = Parts[I];
    return AAddressIndx;
  } catch (const std::exception&) {
    ACity = AZip = AState = ACountry = AnsiString();
    return 0;
  }
}

AnsiString TCoreAddressObj::CityAddress(std::uint32_t AAddressIndx) {
  AnsiString City, Zip, State, Country;
  AddressParts(AAddressIndx, City, Zip, State, Country);
  if (City.IsEmpty()) return AnsiString();
  return City + ", " + Zip;
}

// The prefix ends in a comma and is normally no entry itself. Find then gives the place where it
// would be inserted, which is the suburb's first entry if there is one. Unlike NormaliseEntry,
// this answers the first of several entries.
std::uint32_t TCoreAddressObj::CityIndex(const AnsiString& S) {
  AnsiString City;
  AnsiString Zip;
  Textloom::ReConstructAddressLine2(S, City, Zip);
  const AnsiString Prefix = City + "," + Zip + ",";
  Tallyrack::TKVStringPtrList* Cities = CityList();
  int Position = 0;
  Cities->Find(Prefix, Position);
  // The position equals Count when every entry sorts before the prefix, so the bound is tested
  // before the entry is read.
  if (Position >= Cities->Count() || !StartsWith(EntryAt(*Cities, Position), Prefix)) return 0;
  return CodeAt(*Cities, Position);
}

// This list is not set to sorted or unique, so it keeps table order and may show "SMALLTOWN, 4000"
// twice when two states share that text. The next call replaces the contents under any caller
// still using them.
Tallyrack::TKVStringPtrList* TCoreAddressObj::CityPostCodeOnlyList() {
  if (!FCityPostCodeOnlyList)
    FCityPostCodeOnlyList = std::make_unique<Tallyrack::TKVStringPtrList>();
  FCityPostCodeOnlyList->Clear();
  Tallyrack::TKVStringPtrList* Cities = CityList();
  for (int I = 0; I < Cities->Count(); ++I) {
    const AnsiString Entry = EntryAt(*Cities, I);
    const Rowmill::TArrayOfAnsiStrings Parts = EntryParts(Entry);
    const AnsiString Text = Parts.Length() >= 2 ? Parts[0] + ", " + Parts[1] : "**" + Entry;
    FCityPostCodeOnlyList->AddObject(Text, Cities->GetItemPointer(I));
  }
  return FCityPostCodeOnlyList.get();
}

AnsiString TCoreAddressObj::PostCodeFromSuburbAdOb(const AnsiString& ASub) {
  if (!FCityList) return AnsiString();
  // The comma makes the whole name count: "SMALL" does not match "SMALLTOWN,4000,QLD,AUSTRALIA".
  const AnsiString Prefix = UpperA(TrimA(ASub)) + ",";
  for (int I = 0; I < FCityList->Count(); ++I) {
    const AnsiString Entry = EntryAt(*FCityList, I);
    if (!StartsWith(Entry, Prefix)) continue;
    const Rowmill::TArrayOfAnsiStrings Parts = EntryParts(Entry);
    if (Parts.Length() >= 2 && !Parts[1].IsEmpty()) return Parts[1];
  }
  return AnsiString();
}

AnsiString TCoreAddressObj::SuburbFromPostCodeAdOb(const AnsiString& APostcode) {
  if (!FCityList) return AnsiString();
  // The closing comma keeps 400 from matching an entry with postcode 4000.
  const AnsiString Sought = UpperA(TrimA(APostcode)) + ",";
  for (int I = 0; I < FCityList->Count(); ++I) {
    const AnsiString Entry = EntryAt(*FCityList, I);
    if (Bytewell::Pos(Sought, Bytewell::Copy(Entry, 2, Entry.Length())) == 0) continue;
    const Rowmill::TArrayOfAnsiStrings Parts = EntryParts(Entry);
    if (Parts.Length() >= 1 && !Parts[0].IsEmpty()) return Parts[0];
  }
  return AnsiString();
}

// Even an empty AList creates the street list, and from then on AddStreet records streets. Nothing
// is saved here.
void TCoreAddressObj::AddStreetStringsRef(const Platform::TStrings* AList) {
  if (AList == nullptr) return;
  MakeStreetList();
  for (int I = 0; I < AList->Count(); ++I) FStreetList->Add(AList->Get(I));
}

bool TCoreAddressObj::AddStreet(TKVDbAddressOnly* AAddress) {
  if (AAddress == nullptr || !FStreetList) return true;
  const Rowmill::TArrayOfAnsiStrings Type =
      Rowmill::GetArrayFromString(TrimA(AAddress->StrAve()), ' ', false, false, true);
  // Only the first word of the type is used. "Main", "Street", "North", "Smalltown" and "4000"
  // give "MAIN STREET NORTH,SMALLTOWN,4000".
  AnsiString Street = AAddress->StrName() + " " + (Type.Length() > 0 ? Type[0] : AnsiString());
  if (const AnsiString Qualifier = TrimA(AAddress->StrAveQualifier()); !Qualifier.IsEmpty()) {
    Street = Street + " " + Qualifier;
  }
  Street = UpperA(Street + "," + AAddress->Suburb() + "," + AAddress->PostCode());
  // The table read again after a refused save has no list when the one on file is empty.
  return SaveChange(*this, [this, &Street] {
    MakeStreetList();
    // Add would skip a known street silently; this test also spares the save.
    if (FStreetList->IndexOf(Street) >= 0) return false;
    FStreetList->Add(Street);
    return true;
  });
}

TKVDbAddressOnly* TCoreAddressObj::NullAddress() {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  // An index of 0 means that none was made yet. It is tested again below because the making can
  // fail.
  if (FNullAddressInx == 0 && Db != nullptr) MakeNullAddress(*Db);
  if (Db == nullptr || FNullAddressInx == 0) return nullptr;
  return dynamic_cast<TKVDbAddressOnly*>(Db->ReadFileObjectByIndex(FNullAddressInx));
}

void TCoreAddressObj::MakeNullAddress(Sharevault::TKVMultiUserDBObjectFile& Db) {
  auto* Address = new TKVDbAddressOnly(nullptr, nullptr);
  Address->SetStrName("No known address");
  Address->SetStrNo("");
  if (!Db.WriteIndexedObject(Address)) return;
  // Known as the null address before its holder links to it, so that it never gets a key.
  const std::int32_t Made = Address->index();
  FNullAddressInx = Made;
  auto* Holder = new TKVDbName(nullptr, nullptr);
  Holder->SetFamilyName("Prime Holder of Null Address");
  Holder->SetFamiliarName("");
  // A holder that could not be written counts as 0: the address is then used without one, and the
  // link and the delete are skipped.
  const std::int32_t HolderNo = Db.WriteIndexedObject(Holder) ? Holder->index() : 0;
  // Both records are this process's own until the table names them: no other process has a
  // reason to hold them, so neither this link nor the deletes below are refused in practice.
  if (HolderNo != 0) static_cast<void>(Holder->SetAddressObj(Address));
  // Another process may have made its null address since this table was read: the one the
  // table holds on file stays the only one, and this process's pair goes again.
  const bool Saved = SaveChange(*this, [this, Made] {
    if (FNullAddressInx != 0 && FNullAddressInx != Made) return false;
    FNullAddressInx = Made;
    return true;
  });
  // SaveChange also succeeds when the table read again already named another address, so the
  // number must be compared as well.
  if (Saved && FNullAddressInx == Made) return;
  if (HolderNo != 0) static_cast<void>(Db.DeleteObject(HolderNo));
  static_cast<void>(Db.DeleteObject(Made));
}

// The cast also turns an object of another class into nullptr.
TCoreAddressObj* FirstStoredCityTable(Sharevault::TKVMultiUserDBObjectFile* Db) {
  if (Db == nullptr) return nullptr;
  return dynamic_cast<TCoreAddressObj*>(Db->FirstStoredOnFile(TCoreAddressObj::ClassRef(), true));
}

}  // namespace KVDbGeneralObj
