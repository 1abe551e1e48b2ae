#include "KVDbGeneralObj/KVDbGeneralObjUnit.h"

#include "KVDbGeneralObj/CityTableLookup.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "KVDbGeneralObj/TKVConfigBaseObj.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "KVDbGeneralObj/TKvDbNmAddFormSvObj.h"
#include "KVGeneralBaseForm/DataEntryRights.h"
#include "Keepsake/ClassRegister.h"

namespace KVDbGeneralObj {

namespace {

bool& Started() {
  static bool Flag = false;
  return Flag;
}

// The edit dialogs' questions answered by the address database: only an address database
// restricts editing, by its logged-on user's privileges (none without a log-on).
class TAddressDbEntryRights : public KVGeneralBaseForm::TDataEntryRights {
 public:
  bool IsAddressDatabase(Sharevault::TKVMultiUserDBObjectFile* Db) override {
    return dynamic_cast<TAddressDb*>(Db) != nullptr;
  }
  std::uint32_t CurrentPrivilages(Sharevault::TKVMultiUserDBObjectFile* Db) override {
    auto* AddressDb = dynamic_cast<TAddressDb*>(Db);
    return AddressDb != nullptr ? AddressDb->CurrentDbPrivilages() : 0;
  }
};

TAddressDbEntryRights& EntryRights() {
  static TAddressDbEntryRights Rights;
  return Rights;
}

}  // namespace

void KVDbGeneralObjStartUp() {
  if (Started()) return;
  Started() = true;
  Keepsake::RegPersistentClasses({TCoreAddressObj::ClassRef(), TKVDbAddressOnly::ClassRef(),
                                  TKVDbName::ClassRef(), TCoreConfigManager::ClassRef(),
                                  TKVConfigBaseObj::ClassRef(), TKvDbNmAddFormSvObj::ClassRef()});
  // An address finds its database's city table: an address database's own (made when
  // missing), else the first one stored.
  SetCityTableFinder([](Sharevault::TKVMultiUserDBObjectFile* Db) -> TCityTableLookup* {
    if (auto* AddressDb = dynamic_cast<TAddressDb*>(Db)) return AddressDb->GetCoreAddressObj();
    return FirstStoredCityTable(Db);
  });
  KVGeneralBaseForm::InstallDataEntryRights(&EntryRights());
}

void KVDbGeneralObjShutDown() {
  AddressAlt1Values = {};
  AddressAlt2Values = {};
  SetCityTableFinder(nullptr);
  KVGeneralBaseForm::InstallDataEntryRights(nullptr);
  Started() = false;
}

}  // namespace KVDbGeneralObj
