#pragma once
// TQtDialogWindowOf<TView>: the Qt window of a dialog whose logic asks more of its window than
// every edit dialog does (TView derives from KVGeneralBaseForm::TEditDialogView and adds the
// dialog's own controls). It owns a TQtEditDialogView, which gives the placement, the modal
// run, the close query and the controls, and passes those calls on to it; the derived view
// builds its widgets into Window() and implements TView's own calls over them.
//
// Ownership: owns the Qt window; the dialog's logic owns this. GUI thread only.

#include <memory>

#include "BusinessWidgets/TQtEditDialogView.h"

namespace BusinessWidgets {

// A view that is not itself the Qt window, answering the window it owns (ParentWindowOf uses
// it to find the owner form's window).
class TQtWindowHolder {
 public:
  virtual ~TQtWindowHolder() = default;
  virtual TQtEditDialogView* QtWindow() const = 0;
};

template <class TView>
class TQtDialogWindowOf : public TView, public TQtWindowHolder {
 public:
  TQtDialogWindowOf(KVGeneralBaseForm::TKvGeneralBaseEditDialog* ADialog, QWidget* AParent)
      : FWindow(std::make_unique<TQtEditDialogView>(ADialog, AParent)) {}

  TQtEditDialogView* Window() const { return FWindow.get(); }
  TQtEditDialogView* QtWindow() const override { return FWindow.get(); }

  KVGeneralBaseForm::TWindowState WindowState() const override { return FWindow->WindowState(); }
  void SetWindowState(KVGeneralBaseForm::TWindowState State) override {
    FWindow->SetWindowState(State);
  }
  KVGeneralBaseForm::TFormRect Bounds() const override { return FWindow->Bounds(); }
  void SetWidth(int Width) override { FWindow->SetWidth(Width); }
  void SetHeight(int Height) override { FWindow->SetHeight(Height); }
  void SetTop(int Top) override { FWindow->SetTop(Top); }
  void SetLeft(int Left) override { FWindow->SetLeft(Left); }
  int RunModal() override { return FWindow->RunModal(); }
  void ShowNonModal() override { FWindow->ShowNonModal(); }
  void RemoveMinimizeButton() override { FWindow->RemoveMinimizeButton(); }
  bool Visible() const override { return FWindow->Visible(); }
  std::vector<KVGeneralBaseForm::TDialogControl*> Controls() override {
    return FWindow->Controls();
  }

 private:
  std::unique_ptr<TQtEditDialogView> FWindow;
};

}  // namespace BusinessWidgets
