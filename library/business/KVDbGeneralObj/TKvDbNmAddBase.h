#pragma once
// TKvDbNmAddBase: the common base of the stored persons, addresses and the city table. It
// stores nothing of its own (its stored form is its base's) and adds the making of the
// placement record a user's record keeps for each edit form left open.
//
// Threads: the user-interface thread, as every business object. Throws what its base throws.

#include <memory>

#include "KvDbGeneralBaseObjs/TKvDbBase.h"

namespace KVDbGeneralObj {

class TKvDbNmAddFormSvObj;
class TKVConfigBaseObj;

class TKvDbNmAddBase : public KvDbGeneralBaseObjs::TKvDbBase {
  KV_PERSISTENT_CLASS(TKvDbNmAddBase, KvDbGeneralBaseObjs::TKvDbBase)

 public:
  TKvDbNmAddBase(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);

  // A new placement record with these owners, made through its virtual constructor; it
  // belongs to the caller.
  virtual std::unique_ptr<TKvDbNmAddFormSvObj> NewFrmSvObj(Platform::TObject* AIntOwnerList,
                                                           Platform::TObject* AIntOwner);
  // A placement record of AForm for this object, added to AUserObj's placement records (which
  // own it, with AUserObj as its owner); nullptr without a user.
  TKvDbNmAddFormSvObj* FrmSvObj(KvDbGeneralBaseObjs::TKvBaseForm* AForm,
                                TKVConfigBaseObj* AUserObj);
};

}  // namespace KVDbGeneralObj
