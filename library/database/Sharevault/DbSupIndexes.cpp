// The supplementary indexes of a database: declaring them, their files and their lists.

#include <algorithm>
#include <mutex>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/FileServices.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace Sharevault {

// Declares the index of slot ARef with its key function; Raw: its keys are never
// encrypted. Raises EInvalidPersistentFileAction "Index Reference already Exists" for a
// slot declared before (the first declaration stays).
void TKVMultiUserDBObjectFile::AddIndex(TDBIndexProc AIndexFunction, TIndexRef ARef, bool Raw) {
  FSupIndexSet.Add(ARef, Raw, [&] {
    return std::make_unique<TKVSupIndexRef>(std::move(AIndexFunction), ARef, this);
  });
}

// The index of a slot; nullptr when it is not declared.
TKVSupIndexRef* TKVMultiUserDBObjectFile::SupIndex(TIndexRef ARef) const {
  return FSupIndexSet.Slot(ARef);
}

// The file of a slot's index: the prime index's name with the slot's extension; empty for
// a database without a data file of its own (remote).
AnsiString TKVMultiUserDBObjectFile::SupIndexFileName(TIndexRef ARef) const {
  if (!FTheFile || FPrimeIndex.FileName().IsEmpty()) return {};
  return ResolveDbFile(FromPlatformName(Platform::ChangeFileExt(
      ToPlatformName(FPrimeIndex.FileName()), ToPlatformName(IndexExtentionClass(ARef)))));
}

// A snapshot of the key list of a declared index (later changes of the index's list do not
// reach it), loaded when absent and, with UpdateFirst outside a bulk update, brought up to
// date with its file; nullptr for an undeclared slot.
TKVSupIndexKeyListSnapshot TKVMultiUserDBObjectFile::SecondaryIndexStringList(TIndexRef IndexRef,
                                                                              bool UpdateFirst) {
  CheckUsedWhereOpened();
  TKVSupIndexRef* Index = SupIndex(IndexRef);
  if (Index == nullptr) return nullptr;
  if (!Index->ListUsable() || (UpdateFirst && !BulkUpdateInProgress())) {
    Index->LoadFromFile(nullptr);
  }
  Index->ReplayRecordedSaves();
  return Index->CurrentList();
}

// Scrambles or unscrambles the first Length bytes of Key in place, on an encrypted
// database for a slot that is not raw.
void TKVMultiUserDBObjectFile::DoIndexStrgEncryptionIfRequired(AnsiString& Key, int Length,
                                                               TIndexRef ARef, bool Decrypt) {
  if (!FEncryption.Encrypted() || FSupIndexSet.IsRaw(ARef)) return;
  ReviewEncryption(0, 0, 0);
  Length = std::min(Length, Key.Length());
  if (Length <= 0) return;
  Key.UniqueString();
  BlockDataEncrypt(Key.Pointer(), Length, !Decrypt);
}

// When the index of a slot last changed (or the date of its file when last read); 0 for an
// undeclared slot.
// Both read what a remote database's offline support may be setting on its own thread, while
// it applies a server's answer under the index's reload lock.
Platform::TDateTime TKVMultiUserDBObjectFile::IndexLastChange(TIndexRef AIndex) const {
  const TKVSupIndexRef* Index = SupIndex(AIndex);
  if (Index == nullptr) return 0;
  const std::lock_guard<Platform::TCriticalSection> Hold(Index->ReloadLock());
  return Index->IndexLastChanged();
}

// True when a declared supplementary index works on a local copy of its keys.
bool TKVMultiUserDBObjectFile::RemoteOfflineSupIndexesLoading() {
  for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexSet.Slots()) {
    if (!Index) continue;
    const std::lock_guard<Platform::TCriticalSection> Hold(Index->ReloadLock());
    if (Index->CurrentIsLocalCopy()) return true;
  }
  return false;
}

}  // namespace Sharevault
