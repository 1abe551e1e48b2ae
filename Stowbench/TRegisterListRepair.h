#pragma once
// TRegisterListRepair: the logic of the register-list repair dialog, the administrator's last
// resort for a damaged register list. The list of stored class names in the lock file (.VIL,
// layout in RegisterListFile.h) gives every stored object its class register number; the
// dialog shows it, takes the register lock, and writes an edited list back.
//
// The register lock is the engine's own: the exclusive open of the lock file
// (Sharevault::TakeRegisterLock), held from "lock" until "save" or "unlock" (or until this
// object is freed). While it is held no database process can register a class or allocate a
// new object; while a database process holds it, "lock" fails and says so, leaving the main
// window's list as it was.
//
// The list edited is the main window's own register list (the same object, not a copy); it
// changes only when a lock read the file whole, and when a save is confirmed.
//
// Messages go through the UI seam's message box. Edited names are taken as typed: blank lines
// keep their places (the place of a name is its class number). Never throws from its handlers
// (failures become messages). One thread: the GUI's.

#include <memory>
#include <optional>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"
#include "Platform/TFileStream.h"
#include "Stowbench/TStowbenchReader.h"

namespace Stowbench {

class TRegisterListRepair {
 public:
  using TRegisterList = std::optional<std::vector<AnsiString>>;

  TRegisterListRepair() = default;
  ~TRegisterListRepair();  // ends the lock when it is still held
  TRegisterListRepair(const TRegisterListRepair&) = delete;
  TRegisterListRepair& operator=(const TRegisterListRepair&) = delete;

  // ACurrentList: the main window's list (not owned; it must outlive this object), or null.
  // AFileName: the lock file's name (found in any letter case when opened).
  void SetData(TRegisterList* ACurrentList, const AnsiString& AFileName);

  // The first activation fills the memos: False when there is no list (the dialog closes
  // with Cancel). Later activations change nothing and answer True.
  bool FormActivate();
  // Takes the register lock and reads the list from the lock file; both memos show it and
  // Unlock and Save appear. A lock refused or a list malformed is reported ("Unable to Lock
  // File " + name, or the fault's text) and changes nothing.
  void BtnLockFileClick();
  // Asks to confirm, then writes EditLines (the edit memo's lines) as the list and ends the
  // lock. "No" keeps the lock and Unlock, but hides Save.
  void BtnSaveFileClick(const TLines& EditLines);
  // Ends the lock; Unlock and Save disappear and the edit memo empties.
  void BtnUnlockFileClick();

  // What the dialog shows.
  const TLines& RegisterData() const { return FRegisterData; }
  const TLines& EditData() const { return FEditData; }
  bool UnlockVisible() const { return FUnlockVisible; }
  bool SaveVisible() const { return FSaveVisible; }
  bool Locked() const { return FObjectLockStrm != nullptr; }
  const AnsiString& FileName() const { return FDBFileName; }

  // The lines of a memo's text, as a string list takes them: split at CR LF, LF or CR, and
  // no empty last line for a text that ends with a line break.
  static TLines LinesOf(const UnicodeString& Text);

 private:
  bool WriteRegisterList();
  void CloseLock() { FObjectLockStrm.reset(); }
  TLines ListLines() const;

  TRegisterList* FRegisterReference = nullptr;
  AnsiString FDBFileName;
  bool FOpened = false;
  std::unique_ptr<Platform::TFileStream> FObjectLockStrm;
  TLines FRegisterData;
  TLines FEditData;
  bool FUnlockVisible = false;
  bool FSaveVisible = false;
};

}  // namespace Stowbench
