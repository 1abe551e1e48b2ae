// The address database: registration as the global one, the address key index, the city
// table and the small queries. The searches are in AddressSearches.cpp and PhoneSearch.cpp.

#include "KVDbGeneralObj/TAddressDb.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "KVDbGeneralObj/ByteTextHelpers.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "KVDlgMessageDlg/ShowTimedMessage.h"
#include "KVProcCl/SpecialFolders.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Sharevault/TKVIndexObject.h"

namespace KVDbGeneralObj {

std::uint32_t DefaultConfigFlags = 1;
Bytewell::AnsiChar IndexSeparator = '|';
bool RegisterGlobalAddressDb = true;
AnsiString PhoneSearchHeader = "Name,Phone,Mobile,Fax";

namespace {

// The registered address databases still alive, oldest first; the global one among them.
struct TRegistrations {
  std::vector<TAddressDb*> Live;
  TAddressDb* Global = nullptr;
};

TRegistrations& Registrations() {
  static TRegistrations Instance;
  return Instance;
}

AnsiString Digits2(int Value) {
  const char Text[3] = {static_cast<char>('0' + Value / 10 % 10),
                        static_cast<char>('0' + Value % 10), 0};
  return AnsiString(Text);
}

}  // namespace

TAddressDb* GlobalAddressDb() { return Registrations().Global; }

TAddressDb::TAddressDb() = default;

TAddressDb::~TAddressDb() {
  TRegistrations& Reg = Registrations();
  std::erase(Reg.Live, this);
  if (Reg.Global == this) Reg.Global = Reg.Live.empty() ? nullptr : Reg.Live.back();
}

void TAddressDb::Create(const AnsiString& ADbFileName, std::uint16_t AOpenMode,
                        const AnsiString& AEncryptionKey, const AnsiString& AServerName, int APort,
                        bool AHTTP, Farvault::TTCPConnectionSettings ASettings) {
  TKVMultiUserDBRemote::Create(ADbFileName, AOpenMode, AEncryptionKey, AServerName, APort, AHTTP,
                               ASettings);
  if (RegisterGlobalAddressDb) {
    TRegistrations& Reg = Registrations();
    if (Reg.Global != nullptr) LogAMessage("Duplicated Address Dbs");
    std::erase(Reg.Live, this);
    Reg.Live.push_back(this);
    Reg.Global = this;
  }
  SetShowMessageProc([](const AnsiString& ACaption, const AnsiString& AText, int ASeconds) {
    KVDlgMessageDlg::ShowTimedMessage(ACaption, AText, ASeconds);
  });
}

void TAddressDb::LoadIndexs() {
  TKVMultiUserDBRemote::LoadIndexs();
  AddIndex([this](Sharevault::TKVMultiUserDbBaseObj* AObj) { return AddressIndexKey(AObj); },
           Sharevault::idx0, false);
}

AnsiString TAddressDb::AddressIndexKey(Sharevault::TKVMultiUserDbBaseObj* AObj) {
  auto* Address = dynamic_cast<TKVDbAddressOnly*>(AObj);
  if (Address == nullptr) return AnsiString();
  try {
    // The table is looked for, never made, while a save runs.
    if (FCoreAddressObj == nullptr) FCoreAddressObj = FirstStoredCityTable(this);
    if (FCoreAddressObj != nullptr && Address->index() == FCoreAddressObj->NullAddressInx()) {
      return AnsiString();
    }
    return Address->IndexString();
  } catch (const std::exception&) {
    return "Bad Index";  // a key function never fails the save it runs in
  }
}

TCoreAddressObj* TAddressDb::GetCoreAddressObj() {
  if (FCoreAddressObj != nullptr) return FCoreAddressObj;
  // Looked for in the files as they are (whatever an earlier walk of the class or this
  // database's lists hold), and made only after a last look under the register lock: a table
  // another process stored is found, and a second one is never made beside it.
  FCoreAddressObj = dynamic_cast<TCoreAddressObj*>(
      StoredFixedObject(FindOrStoreOnly(TCoreAddressObj::ClassRef(), true, [] {
        return std::unique_ptr<Sharevault::TKVMultiUserDbBaseObj>(
            std::make_unique<TCoreAddressObj>(nullptr, nullptr));
      })));
  return FCoreAddressObj;
}

Sharevault::TKVMultiUserDbBaseObj* TAddressDb::StoredFixedObject(const TOnlyOfClass& AOnly) {
  // A made one whose store answered False is held by its index object but not on file: never
  // handed out as if stored.
  if (AOnly.Object != nullptr && !AOnly.Stored) {
    throw Platform::Exception("Unable to Save - " + std::string(AOnly.Object->ClassName()) +
                              " not stored");
  }
  return AOnly.Object;
}

TKVDbAddressOnly* TAddressDb::NoAddress() {
  try {
    return GetCoreAddressObj()->NullAddress();
  } catch (const std::exception&) {
    return nullptr;
  }
}

AnsiString TAddressDb::PostCodeFromSuburb(const AnsiString& ASub) {
  TCoreAddressObj* Table = GetCoreAddressObj();
  return Table != nullptr ? Table->PostCodeFromSuburbAdOb(ASub) : AnsiString();
}

AnsiString TAddressDb::SuburbFromPostCode(const AnsiString& APostcode) {
  TCoreAddressObj* Table = GetCoreAddressObj();
  return Table != nullptr ? Table->SuburbFromPostCodeAdOb(APostcode) : AnsiString();
}

int TAddressDb::TotalSuburbs() {
  if (FCoreAddressObj == nullptr || !FCoreAddressObj->HasCityList()) return 0;
  return FCoreAddressObj->CityList()->Count();
}

std::int32_t TAddressDb::FirstUseOfAddressCode(std::int32_t AAddressCode) {
  const Sharevault::TKVSupIndexKeyListSnapshot Keys =
      SecondaryIndexStringList(Sharevault::idx0, true);
  if (Keys == nullptr) return 0;
  for (int I = 0; I < Keys->Count(); ++I) {
    auto* Address = dynamic_cast<TKVDbAddressOnly*>(
        ReadFOByIndexASClass(Keys->ObjectNo(I), TKVDbAddressOnly::ClassRef()));
    if (Address != nullptr && Address->CityIndex() == AAddressCode) return Address->index();
  }
  return 0;
}

bool TAddressDb::FixAddressLinks() {
  bool Saved = true;
  // Both walks restart from the first object, so none is skipped whatever ran before.
  for (auto* Object = NextPrevObjectByClass(TKVDbAddressOnly::ClassRef(), false, true, true);
       Object != nullptr;
       Object = NextPrevObjectByClass(TKVDbAddressOnly::ClassRef(), false, true, false)) {
    if (auto* Address = dynamic_cast<TKVDbAddressOnly*>(Object)) Address->RepairResidentList();
  }
  for (auto* Object = NextPrevObjectByClass(TKVDbName::ClassRef(), false, true, true);
       Object != nullptr;
       Object = NextPrevObjectByClass(TKVDbName::ClassRef(), false, true, false)) {
    auto* Person = dynamic_cast<TKVDbName*>(Object);
    if (Person == nullptr || Person->AddressObjIdx() <= 0) continue;
    if (TKVDbAddressOnly* Address = Person->GetAddressObj()) {
      // Another process holding the address: the others are linked still, and False told.
      if (!Address->SetNameLink(Person, true)) Saved = false;
    }
  }
  return Saved;
}

bool TAddressDb::CheckDbAccessSpeed(bool ARaiseException) {
  if (!DatabaseIsSlow) return true;
  if (ARaiseException) {
    throw Platform::Exception("The database response time is too slow for this action");
  }
  return false;
}

AnsiString TAddressDb::DefaultBackupFileName() {
  const AnsiString Name = RemoteFile() ? ServerDbName() : FileName();
  AnsiString Base(Platform::ExtractFileName(Name.UnCompressedToUnicode()));
  if (const int Dot = Bytewell::Pos(".", Base); Dot > 0) Base = Bytewell::Copy(Base, 1, Dot - 1);
  std::uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
  const Platform::TDateTime Now = Platform::Now();
  Platform::DecodeDate(Now, Year, Month, Day);
  Platform::DecodeTime(Now, Hour, Min, Sec, MSec);
  return Base + "-Backup-" + IntText(Year) + Digits2(Month) + Digits2(Day) + Digits2(Hour) +
         Digits2(Min) + ".vdb";
}

AnsiString TAddressDb::FormsLogfileName() {
  if (RemoteFile()) {
    const Platform::UnicodeString Name =
        Platform::ExtractFileName(ServerDbName().UnCompressedToUnicode());
    return AnsiString(KVProcCl::MyDocumentsFolder() + u"/Velmor Db Logs/" +
                      Platform::ChangeFileExt(Name, u".log"));
  }
  return AnsiString(Platform::ChangeFileExt(FileName().UnCompressedToUnicode(), u".log"));
}

}  // namespace KVDbGeneralObj
