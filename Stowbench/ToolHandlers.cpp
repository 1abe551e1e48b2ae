// The main window's tool handlers: the pack and the register-list repair, each in its dialog.

#include "Stowbench/ControllerScopes.h"
#include "Stowbench/TPackDatabase.h"
#include "Stowbench/TRegisterListRepair.h"
#include "Stowbench/TStowbenchController.h"

namespace Stowbench {

void TStowbenchController::BtnPackDbClick() {
  bool Packed = false;
  {
    TBusy Busy(FBusy);
    if (!Busy.Entered()) return;
    if (FReader->BaseName().IsEmpty()) return;
    TPackDatabase Pack(FReader->BaseName(), *FReader);
    const std::size_t Lines = FReader->DataLines().size();
    // The byte search's reports join the data memo, also when the pack failed.
    RunThenUndo([&] { Packed = FView.ExecutePack(Pack); },
                [&] {
                  if (FReader->DataLines().size() != Lines) FView.ShowReader(*FReader);
                });
    // A pack with errors kept its dialog open to say so; one without closed it at once.
    if (Packed && Pack.Errors().empty()) {
      Message(u"The database " + Pack.DataFileName() +
                  u" is packed. Its files as they were before the pack are in " +
                  Pack.BackupDirName(),
              UiSeam::mtInformation, {UiSeam::mbOK});
    }
  }
  if (Packed) BtnOpenDbClick();
}

void TStowbenchController::BtnRegisterRepairClick() {
  TBusy Busy(FBusy);
  if (!Busy.Entered()) return;
  TRegisterListRepair Repair;
  Repair.SetData(&FReader->EditableRegisterList(), FReader->BaseName() + ".vil");
  FView.ExecuteRegisterRepair(Repair);
}

}  // namespace Stowbench
