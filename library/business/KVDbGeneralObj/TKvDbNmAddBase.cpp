/*
 * Makes the placement records for the stored objects built on this class; the maker is virtual, so
 * a derived class can supply its own kind of record.
 */
#include "KVDbGeneralObj/TKvDbNmAddBase.h"

#include "KVDbGeneralObj/TKvDbNmAddFormSvObj.h"

namespace KVDbGeneralObj {

TKvDbNmAddBase::TKvDbNmAddBase(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
    : TKvDbBase(IntOwnerList, IntOwner) {}

std::unique_ptr<TKvDbNmAddFormSvObj> TKvDbNmAddBase::NewFrmSvObj(Platform::TObject* AIntOwnerList,
                                                                 Platform::TObject* AIntOwner) {
  return std::make_unique<TKvDbNmAddFormSvObj>(AIntOwnerList, AIntOwner);
}

}  // namespace KVDbGeneralObj
