#pragma once
// TKvDbNmAddFormSvObj: where a user left one edit form open: the edited object's number and
// the form's top, left, width and height. A user's record keeps one per open form and opens
// them again at the next log-on (LoadForm). It is a child record inside the user's record,
// not a database object of its own.
//
// Stored form, after the persistent base part (Word data version), little-endian:
//   +0  Word   Top
//   +2  Word   Left
//   +4  Word   Width
//   +6  Word   Height       (this order, not the order of the fields)
//   +8  Int32  ParentObjIndex
// The four places are unsigned 16-bit: a form partly off the left or top of the screen is
// stored wrapped (-10 as 65526). LoadForm reads them back as signed and then keeps the form on
// an available screen.
//
// Ownership: the form and the edited object are the application's and the database's; the
// record only refers to them. Threads: the user-interface thread. Throws what reading the
// parent object and making its form throw.

#include <cstdint>

#include "Keepsake/TKVPersistFileObject.h"
#include "KvDbGeneralBaseObjs/TKvBaseForm.h"
#include "Platform/TStream.h"

namespace Sharevault {
class TKVMultiUserDBObjectFile;
}

namespace KVDbGeneralObj {

class TKvDbNmAddBase;

class TKvDbNmAddFormSvObj : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TKvDbNmAddFormSvObj, Keepsake::TKVPersistFileObject)

 public:
  TKvDbNmAddFormSvObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);

  void Load(Platform::TStream& S) override;
  // With a form attached, takes its current place and size first.
  void Store(Platform::TStream& S) override;

  // Forgets the form; then, with a database, reads the parent object and, when it is a person,
  // address or city table, opens its non-modal form at the saved place and size (kept on an
  // available screen) and shows it.
  virtual void LoadForm(Sharevault::TKVMultiUserDBObjectFile* ADb);

  std::int32_t ParentObjIndex() const { return FParentObjIndex; }
  void SetParentObjIndex(std::int32_t Value) { FParentObjIndex = Value; }
  std::uint16_t Top() const { return FTop; }
  std::uint16_t Left() const { return FLeft; }
  std::uint16_t Height() const { return FHeight; }
  std::uint16_t Width() const { return FWidth; }
  void SetPlace(std::uint16_t ATop, std::uint16_t ALeft, std::uint16_t AWidth,
                std::uint16_t AHeight);
  KvDbGeneralBaseObjs::TKvBaseForm* Form() const { return FForm; }
  void SetForm(KvDbGeneralBaseObjs::TKvBaseForm* AForm) { FForm = AForm; }
  TKvDbNmAddBase* ParentObj() const { return FParentObj; }
  void SetParentObj(TKvDbNmAddBase* AParent) { FParentObj = AParent; }

 private:
  std::int32_t FParentObjIndex = 0;
  std::uint16_t FTop = 0;
  std::uint16_t FLeft = 0;
  std::uint16_t FHeight = 0;
  std::uint16_t FWidth = 0;
  KvDbGeneralBaseObjs::TKvBaseForm* FForm = nullptr;
  TKvDbNmAddBase* FParentObj = nullptr;
};

// The place a saved form opens at: the stored words read as signed, then moved (and shrunk
// when larger) so that the whole form lies on AScreen. An empty AScreen only lifts negative
// places to 0.
KVFormsUtil::TFormRect RestoredFormPlace(std::uint16_t ATop, std::uint16_t ALeft,
                                         std::uint16_t AWidth, std::uint16_t AHeight,
                                         const KVFormsUtil::TFormRect& AScreen);

}  // namespace KVDbGeneralObj
