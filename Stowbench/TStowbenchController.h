#pragma once
// TStowbenchController: the maintenance program's main window without the window. It holds the
// open database's reader and the settings, runs every handler of the window (opening a
// database, the prime-index reset, the backup copy, the pack, the register-list repair, the
// allocation table, the log, the object views) and drives the window through TStowbenchView.
// It reaches the desktop (messages, file dialogs, the settings store, the text editor) through
// the UI seam, so all of it runs and is tested without a display.
//
// Handlers raise what their steps raise (Platform::Exception with the program's texts,
// Keepsake::EInvalidPersistentFileAction for malformed files); the window runs each through
// UiSeam::runGuarded, which shows the message. Whatever a handler hid or opened is shown again
// or closed also when it raises. A handler called while another one runs (from an event
// pumped by a progress display) does nothing.
//
// The view must outlive the controller. GUI thread only.

#include <cstddef>
#include <memory>

#include "Platform/PlatformText.h"
#include "Stowbench/StowbenchConfig.h"
#include "Stowbench/TStowbenchReader.h"
#include "Stowbench/TStowbenchView.h"
#include "UiSeam/MessageBox.h"

namespace Stowbench {

class TStowbenchController {
 public:
  explicit TStowbenchController(TStowbenchView& View);

  // Reads the settings and places the window / writes them with the window's place.
  void FormShow();
  void FormClose();

  // Asks for a data file (in the folder DbaseDir) and loads every view from it.
  void BtnOpenDbClick();
  // Sets the prime index aside as B.VIB for the engine to rebuild, once the user agrees and no
  // process has the database open; rescans either way.
  void BtnPrimeIndexReBuildClick();
  // Copies the data file and the lock file under a name the user chooses, under the register
  // lock, and says where the copies are.
  void BtnBackUpClick();
  // Packs the open database in the pack dialog (TPackDatabase); after a pack says where the
  // files as they were went (unless the dialog said so itself, with the pack's errors) and
  // asks for a database to open again, as "Open New Db" does.
  void BtnPackDbClick();
  // Edits the open database's register list in the repair dialog (TRegisterListRepair): the
  // reader's own list, with the lock file B.vil.
  void BtnRegisterRepairClick();
  void BtnViewAllocTableClick();
  // Opens B.log in the user's text editor; when none can be started (none installed, no
  // desktop), shows the log in the program's own text view. A missing log is said so.
  void BtnViewLogClick();
  void ObjectbyId1Click();
  void ObjectbyLocation1Click();
  // A double-click on line Line of the supplementary-index tab Tab (its place in the reader's
  // SecIndexTabs).
  void MemoSecIndexDblClick(std::size_t Tab, std::size_t Line);

  // The open database's reader (a reader of no database before the first open).
  const TStowbenchReader& Reader() const { return *FReader; }
  TStowbenchConfig& Config() { return FConfig; }
  bool Busy() const { return FBusy; }

  // The texts of the open and backup dialogs' filters (both letter cases of the extension).
  static const UnicodeString OpenFilter;
  static const UnicodeString BackupFilter;

 private:
  class TBusy;
  class TProgressFeed;
  // Copies the data file and the lock file of the open database to the names Chosen gives;
  // False when the user stopped it (nothing left behind).
  bool CopyDatabase(const UnicodeString& Chosen);
  int Message(const UnicodeString& Text, UiSeam::TMsgDlgType Type, UiSeam::TMsgDlgButtons Buttons);

  TStowbenchView& FView;
  TStowbenchConfig FConfig;
  std::unique_ptr<TStowbenchReader> FReader;
  bool FBusy = false;
};

}  // namespace Stowbench
