#include "KVDbGeneralObj/KVDbGeneralObjUnit.h"

#include "KVDbGeneralObj/CityTableLookup.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "KVDbGeneralObj/TKVConfigBaseObj.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "KVDbGeneralObj/TKvDbNmAddFormSvObj.h"
#include "Keepsake/ClassRegister.h"

namespace KVDbGeneralObj {

namespace {

bool& Started() {
  static bool Flag = false;
  return Flag;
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
}

void KVDbGeneralObjShutDown() {
  AddressAlt1Values = {};
  AddressAlt2Values = {};
  SetCityTableFinder(nullptr);
  Started() = false;
}

}  // namespace KVDbGeneralObj
