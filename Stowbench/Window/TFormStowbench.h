#pragma once
// TFormStowbench: the maintenance program's main window ("FormStowbench"). A thin window over
// TStowbenchController: its buttons, menu items and double-clicks call the controller's
// handlers through UiSeam::runGuarded, and it shows what the controller hands it. Its layout:
//
//   [Open New Db] [Create a BackUp] [Pack Database] [Prime Index ReBuild] [Repair Register]
//   [Alloc Table] [View Log]                                      menu "View": Object by Id,
//   +-- Panel1 -------------------------------------------------+       Object by Location
//   | Prime Index            | Data Location                    |
//   | MmoIndex               | mmoDBase                         |   read-only, fixed font,
//   |                        |                                  |   lines never wrapped
//   +-----------------------------------------------------------+
//   | Supplementary Indexes, Locks and Errors                    |
//   | PgCntOtherIndexs: "Errors" | .VX0 ... | Lock <id> ...     |
//
// A first start (no size stored) opens at two thirds of the screen; each pane has a label
// above it, with a gap after it.
//
// "Pack Database" and "Repair Register" open their dialogs modally (TCopyAndPackDb,
// TFixRegisterListDlg); the object views open the object analyser (TObjAnalyserForm).
//
// Before a database is open the title is "FormStowbench" and the bottom page control has no
// page; once one is open the title names its data file.
//
// Owns the controller, its tabs' memos and the allocation tables it opened; text views and
// analysers free themselves. GUI thread only.

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "Stowbench/TStowbenchController.h"
#include "Stowbench/TStowbenchView.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace UiWidgets {
class TArrayForm;
class TKVFormGeneralTextData;
}  // namespace UiWidgets

namespace StowbenchWindow {

class TObjAnalyserForm;

class TFormStowbench : public QMainWindow, public Stowbench::TStowbenchView {
  Q_OBJECT

 public:
  explicit TFormStowbench(QWidget* Parent = nullptr);
  ~TFormStowbench() override;

  Stowbench::TStowbenchController& Controller() { return *FController; }

  // ---- TStowbenchView --------------------------------------------------------------------
  Stowbench::TFormPlace Place() override;
  void SetPlace(const Stowbench::TFormPlace& Place) override;
  void UseFirstStartSize() override;
  // The first start's size on a screen whose free area is Available: two thirds of it each
  // way, never smaller than Minimum.
  static QSize FirstStartSize(const QSize& Available, const QSize& Minimum);
  void SetPanelVisible(bool Visible) override;
  void SetDataMemoVisible(bool Visible) override;
  void ShowReader(const Stowbench::TStowbenchReader& Reader) override;
  std::unique_ptr<UiSeam::Progress> NewProgress() override;
  bool AskNumber(const Platform::UnicodeString& Caption, const Platform::UnicodeString& Label,
                 Platform::UnicodeString& Entry) override;
  void ShowAllocTable(const Stowbench::TAllocTableView& Table) override;
  void ShowObjectText(const Stowbench::TObjectTextView& View) override;
  void ShowObjectData(const Stowbench::TObjectAtLocation& Object) override;
  bool ExecutePack(Stowbench::TPackDatabase& Pack) override;
  bool ExecuteRegisterRepair(Stowbench::TRegisterListRepair& Repair) override;

  QPushButton* BtnOpenDb;
  QPushButton* BtnBackUp;
  QPushButton* BtnPackDb;
  QPushButton* BtnPrimeIndexReBuild;
  QPushButton* BtnRegisterRepair;
  QPushButton* BtnViewAllocTable;
  QPushButton* BtnViewLog;
  QWidget* Panel1;
  QLabel* LblPrimeIndex;
  QLabel* LblDataLocation;
  QPlainTextEdit* MmoIndex;
  QPlainTextEdit* mmoDBase;
  QSplitter* Splitter1;
  QTabWidget* PgCntOtherIndexs;
  QLabel* LblOtherIndexs;
  QAction* ObjectbyId1;
  QAction* ObjectbyLocation1;

  // The last windows opened beside this one, for a look from outside (tests).
  QPointer<UiWidgets::TArrayForm> LastAllocTable;
  QPointer<UiWidgets::TKVFormGeneralTextData> LastTextView;
  QPointer<TObjAnalyserForm> LastAnalyser;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  // Double-clicks on the supplementary-index memos.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QPlainTextEdit* NewMemo(QWidget* Parent) const;
  // Shares the panel's width between the two memos by what their lines need.
  void FitMemos();
  // The width a memo needs to show its longest line whole.
  static int WidthOfLines(const QPlainTextEdit& Memo);
  void ShowTextView(const Stowbench::TObjectTextView& View);

  std::unique_ptr<Stowbench::TStowbenchController> FController;
};

}  // namespace StowbenchWindow
