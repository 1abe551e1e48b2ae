#pragma once
// TStowbenchView: what the maintenance program's controller asks of its main window. The
// controller (TStowbenchController) owns the state and decides everything; the window only
// shows what it is handed and asks the user what it is told to ask. The Qt main window
// implements it; the controller's tests use a recording stand-in, without a display.
//
// GUI thread only. Implementations may raise what their widgets raise.

#include <memory>
#include <vector>

#include "Platform/PlatformText.h"
#include "Stowbench/StowbenchConfig.h"
#include "Stowbench/TStowbenchReader.h"
#include "UiSeam/Progress.h"

namespace Stowbench {

// The allocation table as the array window shows it: a header of column captions split at
// HeaderSep, one row per block size and a totals row whose first cell reads TotalsLabel.
struct TAllocTableView {
  UnicodeString Caption;
  UnicodeString Header;
  char HeaderSep = ':';
  std::vector<TSizeGroupRow> Rows;
  UnicodeString TotalsLabel;
};

class TPackDatabase;
class TRegisterListRepair;

class TStowbenchView {
 public:
  virtual ~TStowbenchView() = default;

  // The window's place on the screen.
  virtual TFormPlace Place() = 0;
  virtual void SetPlace(const TFormPlace& Place) = 0;
  // At a first start, when no size is stored: a size a person can work in, taken from the
  // screen the window is on (about two thirds of it), never smaller than the layout needs.
  virtual void UseFirstStartSize() = 0;

  // The panel with the two memos, hidden while the views are filled.
  virtual void SetPanelVisible(bool Visible) = 0;
  // The data memo alone, hidden while the prime-index reset rescans.
  virtual void SetDataMemoVisible(bool Visible) = 0;
  // Shows what Reader holds: both memos, the prime-index label and the bottom tabs (one per
  // supplementary index file, one per lock holder, "Errors" when there were errors).
  virtual void ShowReader(const TStowbenchReader& Reader) = 0;

  // A modal progress display for long work; nothing else in the window answers while it
  // shows.
  virtual std::unique_ptr<UiSeam::Progress> NewProgress() = 0;
  // Asks for a whole number under Caption with the entry's Label; False when cancelled.
  virtual bool AskNumber(const UnicodeString& Caption, const UnicodeString& Label,
                         UnicodeString& Entry) = 0;

  // Windows shown beside the main window, each freeing itself or owned by the window.
  virtual void ShowAllocTable(const TAllocTableView& Table) = 0;
  // A text window: an object's text view, or a file's (the log when no editor starts).
  virtual void ShowObjectText(const TObjectTextView& View) = 0;
  virtual void ShowObjectData(const TObjectAtLocation& Object) = 0;

  // The tools' modal dialogs, each over its logic. ExecutePack answers True when a pack
  // completed (the window then reads the database again); ExecuteRegisterRepair True for OK.
  virtual bool ExecutePack(TPackDatabase& Pack) = 0;
  virtual bool ExecuteRegisterRepair(TRegisterListRepair& Repair) = 0;
};

}  // namespace Stowbench
