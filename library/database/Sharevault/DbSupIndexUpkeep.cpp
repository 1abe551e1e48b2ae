// Keeping every supplementary index of a database current: after a save, after a delete, at
// the end of a bulk update, and when the index files are cleared.

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Delay.h"
#include "Platform/FileServices.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace Sharevault {

namespace {

// Lets the system finish with a just-closed prime index before it is deleted.
constexpr std::int64_t ClearIndexPauseMs = 2000;

// Counts one update of a database's indexes for as long as it runs.
class TUpdateIndexGuard {
 public:
  explicit TUpdateIndexGuard(std::int32_t& Counter) : FCounter(Counter) { ++FCounter; }
  ~TUpdateIndexGuard() { --FCounter; }
  TUpdateIndexGuard(const TUpdateIndexGuard&) = delete;
  TUpdateIndexGuard& operator=(const TUpdateIndexGuard&) = delete;

 private:
  std::int32_t& FCounter;
};

}  // namespace

void TKVMultiUserDBObjectFile::UpdateIndexFiles(TKVMultiUserDbBaseObj* Obj) {
  // A key function that saves objects itself comes back here: those saves update nothing.
  if (FStopUpdateIndex >= 1) return;
  TUpdateIndexGuard Guard(FStopUpdateIndex);
  for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexes) {
    if (Index) Index->UpdateIndex(Obj);
  }
}

void TKVMultiUserDBObjectFile::DropAnyOccuranceInSecondaryIndexes(std::int32_t ObjectNo) {
  for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexes) {
    if (!Index) continue;
    if (!BulkUpdateInProgress()) {
      Index->DeleteReferenceFromIndex(ObjectNo);
      continue;
    }
    Index->IndexList();
    const int Position = Index->ChangeList([ObjectNo](TKVSupIndexKeyList& List) {
      const int At = List.IndexOfInteger(ObjectNo);
      if (At >= 0) List.Delete(At);
      return At;
    });
    if (Position < 0) continue;
    Index->FBulkChanged.insert(ObjectNo);
    if (Index->FLastLocalIndx >= Position) --Index->FLastLocalIndx;
    Index->FIndexLastChanged = Platform::Now();
  }
}

void TKVMultiUserDBObjectFile::WriteSupplementaryIndexs() {
  if (!FIsLocked) return;
  for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexes) {
    if (!Index) continue;
    // One index that cannot be written must not keep the others, or the rest of the bulk
    // update's end, from being written.
    try {
      Index->WriteBulkChanges();
    } catch (const std::exception& E) {
      LogAMessage("WriteSupplementaryIndexs::" + Index->IndexExtention() +
                  "::" + AnsiString(E.what()));
    }
  }
}

void TKVMultiUserDBObjectFile::ForceSecondaryIndexReload() {
  for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexes) {
    if (Index) Index->DropIndexData();
  }
}

void TKVMultiUserDBObjectFile::ClearAllIndexFiles() {
  FListOfIndexObjects.reset();
  if (FIndexFile) {
    FIndexFile.reset();
    FIndexFileHandle = 0;
    Platform::Delay(ClearIndexPauseMs);
  }
  // The prime index goes first and alone decides: another process that has the database
  // open holds it, and then no file of the database is touched.
  const AnsiString PrimeIndex = ExistingDbFile(FIndexFileName);
  if (!PrimeIndex.IsEmpty() && !Platform::DeleteFile(ToPlatformName(PrimeIndex))) {
    throw Keepsake::EInvalidPersistentFileAction(
        "The Index File " + PrimeIndex.ToStdString() +
        " which implies the database is in use. Cannot clear indexs");
  }
  for (int Slot = 0; Slot < IndexRefCount; ++Slot) {
    const AnsiString Name = ResolveDbFile(FromPlatformName(Platform::ChangeFileExt(
        ToPlatformName(FIndexFileName),
        ToPlatformName(IndexExtentionClass(static_cast<TIndexRef>(Slot))))));
    const Platform::UnicodeString File = ToPlatformName(Name);
    if (!Platform::FileExists(File)) continue;
    Platform::DeleteFile(File);
    if (Platform::FileExists(File)) LogAMessage("Unable to delete Index " + Name);
  }
}

}  // namespace Sharevault
