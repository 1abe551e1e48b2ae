/*
 * Lets a user edit the list of names held in a database's lock file while this object keeps that
 * file locked. SetData supplies the caller's list and the file name that the later steps work on.
 * Locking reads the file into that list and into the edit lines; saving turns the edited lines
 * back into names and writes them through the same open stream. That stream, FObjectLockStrm, is
 * the lock itself, so a save without a preceding successful lock writes nothing and reports
 * failure.
 */
#include "Stowbench/TRegisterListRepair.h"

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/RegisterLockFile.h"
#include "Stowbench/RegisterListFile.h"
#include "UiSeam/UiServices.h"

namespace Stowbench {
namespace {

using Sharevault::ToPlatformName;

int RepairMessage(const UnicodeString& Text, UiSeam::TMsgDlgType Type,
                  UiSeam::TMsgDlgButtons Buttons) {
  return UiSeam::Ui().Messages->Show(UiSeam::Ui().ApplicationTitle, Text, Type, Buttons);
}

}  // namespace

TRegisterListRepair::~TRegisterListRepair() = default;

void TRegisterListRepair::SetData(TRegisterList* ACurrentList, const AnsiString& AFileName) {
  FRegisterReference = ACurrentList;
  FDBFileName = AFileName;
}

// Gives no lines when either the reference or the list it points to is null.
TLines TRegisterListRepair::ListLines() const {
  TLines Lines;
  if (FRegisterReference && *FRegisterReference)
    for (const AnsiString& Name : **FRegisterReference) Lines.push_back(ToPlatformName(Name));
  return Lines;
}

bool TRegisterListRepair::FormActivate() {
  if (FOpened) return true;
  // Set before the null check, so only the first activation fills the lines and later ones leave
  // edited text alone.
  FOpened = true;
  if (!FRegisterReference || !*FRegisterReference) return false;
  FRegisterData = ListLines();
  FEditData.clear();
  return true;
}

void TRegisterListRepair::BtnLockFileClick() {
  if (!FRegisterReference || !*FRegisterReference) return;
  // Drops a hold from an earlier click, which would otherwise stand in the way of taking the
  // exclusive lock again.
  CloseLock();
  // Read into a list of its own: the main window's list changes only when the whole list was
  // read under the lock.
  std::vector<AnsiString> Read;
  try {
    // The inner handler rewords only a failed lock; read errors reach the outer one with their own
    // text.
    try {
      FObjectLockStrm = Sharevault::TakeRegisterLock(FDBFileName);
    } catch (const Platform::Exception&) {
      throw Platform::Exception("Unable to Lock File " + std::string(FDBFileName.View()));
    }
    Sharevault::TFileStreamReader Reader(*FObjectLockStrm);
    ReadRegisterList(Reader, Read);
  } catch (const Platform::Exception& E) {
    CloseLock();
    RepairMessage(Platform::Utf8ToUnicode(E.Message()), UiSeam::mtError, {UiSeam::mbOK});
    return;
  }
  **FRegisterReference = std::move(Read);
  FRegisterData = ListLines();
  FEditData = FRegisterData;
  FUnlockVisible = true;
  FSaveVisible = true;
}

void TRegisterListRepair::BtnSaveFileClick(const TLines& EditLines) {
  FEditData = EditLines;
  const UnicodeString Name = ToPlatformName(FDBFileName);
  const int Answer = RepairMessage(u"Do you really!!!! want to rebuild the regsister for  " + Name,
                                   UiSeam::mtWarning, {UiSeam::mbYes, UiSeam::mbNo});
  // Answering No leaves list, file and lock untouched, so unlocking stays on offer.
  if (Answer == UiSeam::idYes) {
    if (FRegisterReference) {
      std::vector<AnsiString> Names;
      for (const UnicodeString& Line : EditLines)
        Names.push_back(AnsiString(std::string_view(Platform::UnicodeToUtf8(Line))));
      *FRegisterReference = std::move(Names);
    }
    if (WriteRegisterList())
      RepairMessage(u"File " + Name + u" is saved", UiSeam::mtConfirmation, {UiSeam::mbOK});
    else
      RepairMessage(u"Unable to save File " + Name, UiSeam::mtError, {UiSeam::mbOK});
    // The lock is closed whether or not the write succeeded, so nothing remains to unlock.
    FUnlockVisible = false;
  }
  FSaveVisible = false;
}

bool TRegisterListRepair::WriteRegisterList() {
  bool Written = false;
  if (FObjectLockStrm && FRegisterReference && *FRegisterReference) {
    try {
      // Written from offset 0 and never shortened: readers stop at the end marker.
      Stowbench::WriteRegisterList(*FObjectLockStrm, **FRegisterReference);
      Written = true;
    } catch (const Platform::Exception&) {
    }
  }
  // Closing the file ends the lock.
  CloseLock();
  return Written;
}

void TRegisterListRepair::BtnUnlockFileClick() {
  CloseLock();
  FUnlockVisible = false;
  FSaveVisible = false;
  FEditData.clear();
}

// CR, LF and CR LF each end one line, and text after the last break counts only if not empty:
// "a\r\n\nb" gives "a", "", "b", while "a\r\n" gives just "a".
TLines TRegisterListRepair::LinesOf(const UnicodeString& Text) {
  TLines Lines;
  UnicodeString Line;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    if (C == u'\r' || C == u'\n') {
      Lines.push_back(Line);
      Line.clear();
      if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
    } else {
      Line.push_back(C);
    }
  }
  if (!Line.empty()) Lines.push_back(Line);
  return Lines;
}

}  // namespace Stowbench
