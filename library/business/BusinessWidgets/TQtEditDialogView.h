#pragma once
// TQtEditDialogView: the Qt window of an edit dialog. A derived dialog (a
// KVGeneralBaseForm::TKvGeneralBaseEditDialog) makes one, puts its widgets into it, and hands it
// over with AttachView; the window then gives the dialog's logic what it needs:
//   - its line edits, plain-text edits (memos), list widgets, check boxes, combo boxes and
//     labels as controls, in the order they were made;
//   - its placement, modal run (exec) and non-modal show;
//   - the show, close-query and key calls: every way of closing ends in done(), which asks the
//     dialog's EditCloseQuery and closes only when it agrees; showing runs FormShow; Ctrl+A in
//     any child reaches EditKeyDown;
//   - event(), which hands a failure while handling an event to the dialog (forms log, then
//     shown) instead of letting it cross the event loop.
// Every slot runs through UiSeam::runGuarded.
//
// Ownership: the dialog's logic owns the window; the window owns its widgets and its control
// adapters. The logic is not owned. GUI thread only.

#include <QDialog>
#include <map>
#include <memory>

#include "KVGeneralBaseForm/TEditDialogView.h"
#include "KVGeneralBaseForm/TPreloadFormActivateObject.h"

namespace KVGeneralBaseForm {
class TKvGeneralBaseEditDialog;
}
namespace KvDbGeneralBaseObjs {
class TKvBaseForm;
}

namespace BusinessWidgets {

class TQtEditDialogView : public QDialog, public KVGeneralBaseForm::TEditDialogView {
  Q_OBJECT

 public:
  TQtEditDialogView(KVGeneralBaseForm::TKvGeneralBaseEditDialog* ADialog, QWidget* AParent);
  ~TQtEditDialogView() override;

  KVGeneralBaseForm::TWindowState WindowState() const override;
  void SetWindowState(KVGeneralBaseForm::TWindowState State) override;
  KVGeneralBaseForm::TFormRect Bounds() const override;
  void SetWidth(int Width) override;
  void SetHeight(int Height) override;
  void SetTop(int Top) override;
  void SetLeft(int Left) override;
  int RunModal() override;
  void ShowNonModal() override;
  void RemoveMinimizeButton() override;
  bool Visible() const override { return isVisible(); }
  std::vector<KVGeneralBaseForm::TDialogControl*> Controls() override;

  // The adapter of one of the window's widgets (nullptr for a kind the dialogs do not use).
  KVGeneralBaseForm::TDialogControl* ControlFor(QWidget* Widget);

  void done(int Result) override;
  bool event(QEvent* Event) override;

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  KVGeneralBaseForm::TKvGeneralBaseEditDialog* FDialog;
  std::map<QWidget*, std::unique_ptr<KVGeneralBaseForm::TDialogControl>> FControls;
};

// The parent widget for a dialog whose owner form is AOwner: the owner's Qt window when it is
// an edit dialog with one, else nullptr (the application).
QWidget* ParentWindowOf(KvDbGeneralBaseObjs::TKvBaseForm* AOwner);

// Idle turns from the Qt event loop: a 0 ms timer per requested turn.
KVGeneralBaseForm::TIdleTurns& QtIdleTurns();

}  // namespace BusinessWidgets
