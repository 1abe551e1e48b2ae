// Keeping every supplementary index of a database current: after a save, after a delete, at
// the end of a bulk update, and when the index files are cleared.

#include <mutex>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Delay.h"
#include "Platform/FileServices.h"
#include "Sharevault/DbFileSet.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TKVSupIndexRef.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {

namespace {

// Lets the system finish with a just-closed prime index before it is deleted.
constexpr std::int64_t ClearIndexPauseMs = 2000;

// Refused followed by what Index could not file (of object ObjectNo when not 0), one line
// per index.
AnsiString JoinRefusal(const AnsiString& Refused, const TKVSupIndexRef& Index,
                       std::int32_t ObjectNo) {
  if (Index.Refusal().IsEmpty()) return Refused;
  AnsiString Line = "UpdateIndex::" + Index.IndexExtention() + "::";
  if (ObjectNo != 0) Line = Line + "Object " + AnsiString(std::to_string(ObjectNo).c_str()) + "::";
  Line = Line + Index.Refusal();
  return Refused.IsEmpty() ? Line : Refused + CRLF() + Line;
}

}  // namespace

// Puts Obj's keys into every declared index, in slot order (nullptr: every index reads its
// file again). Nothing while an update of this database runs further up the call chain (a
// key function that saves objects). A key an index file could not take (the file full at
// 60000 entries, a write that failed) is reported once every index had its turn, through
// LogDbError: raised to the saver unless errors are suppressed, then in LastDbError. Other
// failures are logged only.
void TKVMultiUserDBObjectFile::UpdateIndexFiles(TKVMultiUserDbBaseObj* Obj) {
  CheckUsedWhereOpened();
  // A key function that saves objects itself comes back here: those saves update nothing.
  if (FSupIndexSet.Updating()) return;
  AnsiString Refused;
  {
    TDbSupIndexSet::TUpdateRun Run(FSupIndexSet);
    // The control object is stored at every release of a lock held across calls (a bulk
    // update's end among them) and has no key of its own: a list not in memory (one a bulk
    // update's end let go) is not read again for it while its key is empty.
    const bool Control = Obj != nullptr && Obj->InheritsFrom(TRemDbControlObj::StaticClass());
    for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexSet.Slots()) {
      if (!Index) continue;
      if (Control && !FRemoteFile && !Index->ListLoaded() && Index->KeyOf(Obj).IsEmpty()) continue;
      Index->UpdateIndex(Obj);
      Refused =
          JoinRefusal(Refused, *Index,
                      Obj != nullptr && Obj->IndexObj() != nullptr ? Obj->IndexObj()->index() : 0);
    }
  }
  if (!Refused.IsEmpty()) LogDbError(Refused);
}

// Removes a deleted object from every declared index: from the lists in memory during a
// bulk update, else from each list and its file.
void TKVMultiUserDBObjectFile::DropAnyOccuranceInSecondaryIndexes(std::int32_t ObjectNo) {
  CheckUsedWhereOpened();
  for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexSet.Slots()) {
    if (!Index) continue;
    if (!BulkUpdateInProgress()) {
      Index->DeleteReferenceFromIndex(ObjectNo);
      continue;
    }
    Index->IndexList();
    int Position = -1;
    {
      // Found through the ids of the list's entries, which the bulk update's saves go on using.
      const std::lock_guard<Platform::TCriticalSection> Hold(Index->ReloadLock());
      TKVSupIndexKeyList& List = Index->OwnList();
      Position = Index->PositionOf(List, ObjectNo);
      if (Position >= 0) Index->DeleteEntry(List, Position);
    }
    if (Position < 0) continue;
    Index->FBulkChanged.insert(ObjectNo);
    if (Index->FLastLocalIndx >= Position) --Index->FLastLocalIndx;
    Index->FIndexLastChanged = Platform::Now();
  }
}

// Writes every declared index's list to its file; only while the register lock is held.
// What an index file could not take (keys past its 60000 entries), one line per index;
// empty when every key was filed.
AnsiString TKVMultiUserDBObjectFile::WriteSupplementaryIndexs() {
  if (!FRegisterLock.Held()) return {};
  AnsiString Refused;
  for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexSet.Slots()) {
    if (!Index) continue;
    // One index that cannot be written must not keep the others, or the rest of the bulk
    // update's end, from being written.
    try {
      Index->WriteBulkChanges();
    } catch (const std::exception& E) {
      LogAMessage("WriteSupplementaryIndexs::" + Index->IndexExtention() +
                  "::" + AnsiString(E.what()));
    }
    Refused = JoinRefusal(Refused, *Index, 0);
  }
  return Refused;
}

// Makes every declared index read its file again at its next use.
void TKVMultiUserDBObjectFile::ForceSecondaryIndexReload() {
  for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexSet.Slots()) {
    if (Index) Index->DropIndexData();
  }
}

// Deletes the prime index file and every supplementary index file. Raises
// EInvalidPersistentFileAction "The Index File " + name + " which implies the database is in
// use. Cannot clear indexs", deleting nothing, while another open of the prime index exists.
void TKVMultiUserDBObjectFile::ClearAllIndexFiles() {
  FPrimeIndex.DropList(FRegisterLock.ProcessLockId());
  if (FPrimeIndex.IsOpen()) {
    FPrimeIndex.CloseFile();
    Platform::Delay(ClearIndexPauseMs);
  }
  // The prime index goes first and alone decides: another process that has the database
  // open holds it, and then no file of the database is touched.
  const AnsiString PrimeIndex = ExistingDbFile(FPrimeIndex.FileName());
  if (!PrimeIndex.IsEmpty() && !Platform::DeleteFile(ToPlatformName(PrimeIndex))) {
    throw Keepsake::EInvalidPersistentFileAction(
        "The Index File " + PrimeIndex.ToStdString() +
        " which implies the database is in use. Cannot clear indexs");
  }
  // The supplementary indexes, and the new lists a writer killed in a change left beside them.
  for (const TDbFile& File : DbFilesOnDisk(ToPlatformName(FPrimeIndex.FileName()))) {
    if (File.Role != TDbFileRole::SupIndex && File.Role != TDbFileRole::IndexWrite) continue;
    Platform::DeleteFile(File.Name);
    if (Platform::FileExists(File.Name))
      LogAMessage("Unable to delete Index " + FromPlatformName(File.Name));
  }
}

}  // namespace Sharevault
