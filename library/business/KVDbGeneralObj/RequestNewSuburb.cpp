// The city table asks the user for a suburb in its edit dialog.

#include <memory>

#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVDbGeneralObj/TSuburbRequestForm.h"

namespace KVDbGeneralObj {

std::uint32_t TCoreAddressObj::RequestNewSuburb(const AnsiString& ACity, const AnsiString& AZip,
                                                const AnsiString& AState,
                                                const AnsiString& ACountry,
                                                std::uint32_t /*ACurrentIndex*/,
                                                const AnsiString& ATitle,
                                                const AnsiString& AInstructions) {
  // A program without windows has no dialog class: the answer is then what the table holds.
  if (KvDbGeneralBaseObjs::TEditDialogClassRef Class = EditDialogClass()) {
    std::unique_ptr<KvDbGeneralBaseObjs::TKvBaseForm> Form = Class->Create(this, nullptr, false);
    if (auto* Request = dynamic_cast<TSuburbRequestForm*>(Form.get())) {
      Request->PreloadData(ACity, AZip, AState, ACountry);
      if (!ATitle.IsEmpty()) Request->SetRequestCaption(ATitle);
      if (!AInstructions.IsEmpty()) Request->ShowRequestInstructions(AInstructions);
    }
    Form->SetDbLink(DbFileRef());
    Form->Execute();
  }
  AnsiString Entry;
  return EntryAsLongWord(Entry, ACity, AZip, AState, ACountry, 0);
}

}  // namespace KVDbGeneralObj
