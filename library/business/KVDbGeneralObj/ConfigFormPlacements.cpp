// The edit forms a user leaves open: recorded in the user's placement records and opened again.

#include "KVDbGeneralObj/SaveChange.h"
#include "KVDbGeneralObj/TKVConfigBaseObj.h"
#include "KVDbGeneralObj/TKvDbNmAddBase.h"
#include "KVDbGeneralObj/TKvDbNmAddFormSvObj.h"
#include "KVGeneralBaseForm/TKvGeneralBaseEditDialog.h"
#include "Keepsake/LiveObjects.h"

namespace KVDbGeneralObj {

namespace {

// The application's own edit dialogs (those no other form owns).
std::vector<KVGeneralBaseForm::TKvGeneralBaseEditDialog*> ApplicationEditDialogs() {
  std::vector<KVGeneralBaseForm::TKvGeneralBaseEditDialog*> Out;
  for (KVGeneralBaseForm::TKvGeneralBaseEditDialog* Dialog : KVGeneralBaseForm::LiveEditDialogs()) {
    if (Dialog->OwnerForm() == nullptr) Out.push_back(Dialog);
  }
  return Out;
}

}  // namespace

TKvDbNmAddFormSvObj* TKvDbNmAddBase::FrmSvObj(KvDbGeneralBaseObjs::TKvBaseForm* AForm,
                                              TKVConfigBaseObj* AUserObj) {
  if (AUserObj == nullptr) return nullptr;
  Platform::TList* List = AUserObj->ListOfFormObjs();
  std::unique_ptr<TKvDbNmAddFormSvObj> Record = NewFrmSvObj(List, AUserObj);
  Record->SetForm(AForm);
  Record->SetParentObjIndex(index());
  Record->SetParentObj(this);
  TKvDbNmAddFormSvObj* Kept = Record.release();
  List->Add(static_cast<Platform::TObject*>(Kept));
  return Kept;
}

bool TKVConfigBaseObj::SaveApplicationFormConfig() {
  return SaveChange(*this, [this] {
    FreeFormObjs();
    for (KVGeneralBaseForm::TKvGeneralBaseEditDialog* Dialog : ApplicationEditDialogs()) {
      if (!Dialog->Visible()) continue;
      Platform::TObject* Main = Dialog->MainObject();
      if (!Keepsake::IsLiveObject(Main)) continue;
      if (auto* Edited = dynamic_cast<TKvDbNmAddBase*>(Main)) Edited->FrmSvObj(Dialog, this);
    }
    return true;
  });
}

void TKVConfigBaseObj::SetApplicationUserForms() {
  for (KVGeneralBaseForm::TKvGeneralBaseEditDialog* Dialog : ApplicationEditDialogs()) {
    // A dialog its object owns tells the object as it goes (DropForm), so nothing frees it
    // twice. One running modally is left alone: its run is still under way.
    if (!Dialog->ShownModally()) delete Dialog;
  }
  Platform::TList* List = ListOfFormObjs();
  for (int I = 0; I < List->Count(); ++I) {
    auto* Record =
        dynamic_cast<TKvDbNmAddFormSvObj*>(static_cast<Platform::TObject*>(List->Get(I)));
    if (Record != nullptr) Record->LoadForm(DbFileRef());
  }
}

}  // namespace KVDbGeneralObj
