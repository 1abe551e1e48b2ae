#include "KVDbGeneralObj/KVDbGeneralObjUnit.h"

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
  Keepsake::RegPersistentClasses(
      {TKVDbAddressOnly::ClassRef(), TKVDbName::ClassRef(), TKvDbNmAddFormSvObj::ClassRef()});
}

void KVDbGeneralObjShutDown() {
  AddressAlt1Values = {};
  AddressAlt2Values = {};
  Started() = false;
}

}  // namespace KVDbGeneralObj
