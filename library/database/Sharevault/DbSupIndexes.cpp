// The supplementary indexes of a database: declaring them, their files and their lists.

#include <algorithm>
#include <mutex>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/FileServices.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace Sharevault {

void TKVMultiUserDBObjectFile::AddIndex(TDBIndexProc AIndexFunction, TIndexRef ARef, bool Raw) {
  FSupIndexSet.Add(ARef, Raw, [&] {
    return std::make_unique<TKVSupIndexRef>(std::move(AIndexFunction), ARef, this);
  });
}

TKVSupIndexRef* TKVMultiUserDBObjectFile::SupIndex(TIndexRef ARef) const {
  return FSupIndexSet.Slot(ARef);
}

AnsiString TKVMultiUserDBObjectFile::SupIndexFileName(TIndexRef ARef) const {
  if (!FTheFile || FPrimeIndex.FileName().IsEmpty()) return {};
  return ResolveDbFile(FromPlatformName(Platform::ChangeFileExt(
      ToPlatformName(FPrimeIndex.FileName()), ToPlatformName(IndexExtentionClass(ARef)))));
}

TKVSupIndexKeyListSnapshot TKVMultiUserDBObjectFile::SecondaryIndexStringList(TIndexRef IndexRef,
                                                                              bool UpdateFirst) {
  TKVSupIndexRef* Index = SupIndex(IndexRef);
  if (Index == nullptr) return nullptr;
  if (!Index->ListUsable() || (UpdateFirst && !BulkUpdateInProgress())) {
    Index->LoadFromFile(nullptr);
  }
  Index->ReplayRecordedSaves();
  return Index->CurrentList();
}

void TKVMultiUserDBObjectFile::DoIndexStrgEncryptionIfRequired(AnsiString& Key, int Length,
                                                               TIndexRef ARef, bool Decrypt) {
  if (!FEncryption.Encrypted() || FSupIndexSet.IsRaw(ARef)) return;
  ReviewEncryption(0, 0, 0);
  Length = std::min(Length, Key.Length());
  if (Length <= 0) return;
  Key.UniqueString();
  BlockDataEncrypt(Key.Pointer(), Length, !Decrypt);
}

// Both read what a remote database's offline support may be setting on its own thread, while
// it applies a server's answer under the index's reload lock.
Platform::TDateTime TKVMultiUserDBObjectFile::IndexLastChange(TIndexRef AIndex) const {
  const TKVSupIndexRef* Index = SupIndex(AIndex);
  if (Index == nullptr) return 0;
  const std::lock_guard<Platform::TCriticalSection> Hold(Index->ReloadLock());
  return Index->IndexLastChanged();
}

bool TKVMultiUserDBObjectFile::RemoteOfflineSupIndexesLoading() {
  for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexSet.Slots()) {
    if (!Index) continue;
    const std::lock_guard<Platform::TCriticalSection> Hold(Index->ReloadLock());
    if (Index->CurrentIsLocalCopy()) return true;
  }
  return false;
}

}  // namespace Sharevault
