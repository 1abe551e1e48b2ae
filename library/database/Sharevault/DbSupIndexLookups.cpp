// Stored objects found through a supplementary index: by key, by stepping the index's cursor,
// and at a position of its list; and the rebuild of every index from the stored objects.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Delay.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace Sharevault {

namespace {

// Failures after which a rebuild stops reading objects: a badly damaged database must not log
// one line per object.
constexpr int RefreshFailureLimit = 50;

// A lookup whose entry leads to an object of another key reads the list again this often, at
// once and then after each pause: for about as long as a key change waits for its index file
// (see ReadFileObjectBySecondaryIndex).
constexpr int KeyChangeRereads = 20;
constexpr std::int64_t KeyChangePauseMs = 100;

AnsiString RefreshCountText(std::int64_t Value) {
  return AnsiString(std::to_string(Value).c_str());
}

// Only a record that says the object is gone makes an index entry stale. An object that merely
// could not be read now (a lock, a damaged block, a class this program does not know) keeps
// its entry, or a passing failure would lose it from the index for good.
bool SupIndexEntryIsStale(TKVMultiUserDBObjectFile& Db, std::int32_t ObjectNo) {
  TKVIndexObject* Index = Db.RecoverIndexObject(ObjectNo);
  if (Index == nullptr || Index->GetObject() != nullptr) return false;
  Db.UpdateIndexRecord(Index);
  const RObjRef& Record = Index->CurrentIndexRecord();
  return Record.FileOffset == 0 || Record.Status == 0xFFFF;
}

// Removes a stale entry; False when the index still holds it afterwards (its file could not be
// read), so that no caller goes round for ever.
bool DropStaleSupIndexEntry(TKVSupIndexRef& Index, std::int32_t ObjectNo) {
  Index.DeleteReferenceFromIndex(ObjectNo);
  return Index.CurrentList()->IndexOfInteger(ObjectNo) < 0;
}

// The key Index gives the stored version of the held object Held: the file's version read into
// a copy, the held object and its index object's records left as they were. Empty when the file
// holds no version of Held's class or it cannot be read now.
AnsiString StoredKeyOf(TKVMultiUserDBObjectFile& Db, const TKVSupIndexRef& Index,
                       TKVMultiUserDbBaseObj& Held) {
  TKVIndexObject* Entry = Held.IndexObj();
  if (Entry == nullptr) return AnsiString();
  struct TKeepRecords {
    TKVIndexObject& Entry;
    RObjRef Old = Entry.OldIndexRecord();
    RObjRef Current = Entry.CurrentIndexRecord();
    RObjRef Disk = Entry.DiskRecord();
    ~TKeepRecords() {
      Entry.SetCurrentIndexRecord(Old);
      Entry.SetCurrentIndexRecord(Current);
      Entry.SetDiskRecord(Disk);
    }
  } Keep{*Entry};
  try {
    Platform::TMemoryStream Stored;
    if (!Db.ReadRecordAndStream(Entry, Stored, true) || Stored.Size() < 3) return AnsiString();
    const auto* Bytes = static_cast<const std::uint8_t*>(Stored.Memory());
    if ((Bytes[0] | (Bytes[1] << 8)) != Db.GetObjectIndex(&Held)) return AnsiString();
    std::unique_ptr<Keepsake::TKVPersistFileObject> Copy =
        Keepsake::TKVPersistFileObject::NewPersistentObject(&Held.PersistClassType(), nullptr,
                                                            nullptr);
    auto* Business = dynamic_cast<TKVMultiUserDbBaseObj*>(Copy.get());
    if (Business == nullptr) return AnsiString();
    Business->SetIndexObj(Entry);
    Stored.SetPosition(2);
    Business->Load(Stored);
    return Index.KeyOf(Business);
  } catch (const std::exception&) {
    return AnsiString();  // the held object is judged as before: it neither confirms nor
                          // contradicts
  }
}

}  // namespace

// The stored object found by key in a declared index (FindFirstExact when ExactMatch, else
// BestFit), the list loaded as SecondaryIndexStringList does; nullptr when nothing fits, for
// an undeclared slot, and when AForceClass is given and the object is not of it or derived
// from it. An entry whose record is empty (its object was deleted) is removed from the index
// and the search repeated; an object that only cannot be read now keeps its entry. An object
// read from the file for the lookup must carry the key of its entry (an object held already:
// its stored version, when the held one carries another key): when it does not, even
// after the list was read again for as long as a key change takes to be filed (a lookup
// racing another process's key change finds the object by its new key, or nothing),
// "Index Key Mismatch ::" + extension + "::" + entry's key +
// "::Object " + number + "::" + object's key goes to LogDbError (raised unless errors are
// suppressed) and the result is nullptr.
TKVMultiUserDbBaseObj* TKVMultiUserDBObjectFile::ReadFileObjectBySecondaryIndex(
    const AnsiString& SecIdx, TIndexRef IndexRef, bool ExactMatch, bool UpdateFirst,
    Keepsake::TPFClass AForceClass) {
  TKVSupIndexRef* Index = SupIndex(IndexRef);
  if (Index == nullptr) return nullptr;
  SecondaryIndexStringList(IndexRef, UpdateFirst);
  TKVMultiUserDbBaseObj* Found = nullptr;
  int Rereads = 0;
  // The object this lookup read from the file itself (0: none yet).
  std::int32_t ReadHere = 0;
  for (;;) {
    // Nothing found yet on this reading of the list: a key gone from it finds nothing.
    Found = nullptr;
    const std::int32_t ObjectNo =
        ExactMatch ? Index->FindFirstExact(SecIdx) : Index->BestFit(SecIdx);
    if (ObjectNo < 1) break;
    // An object this database held already may carry changes not saved yet: one read from
    // the file by this lookup is held to its entry's key itself, a held one through its
    // stored version.
    const TKVIndexObject* Entry = FRemoteFile ? nullptr : RecoverIndexObject(ObjectNo);
    if (Entry != nullptr && Entry->GetObject() == nullptr) ReadHere = ObjectNo;
    const bool ReadNow = ReadHere == ObjectNo;
    Found = ReadFileObjectByIndex(ObjectNo);
    if (Found != nullptr && Index->HasIndexFunction()) {
      const TKVSupIndexKeyListSnapshot List = Index->CurrentList();
      const int At = Index->CurrentPosition();
      const AnsiString Filed = At >= 0 && At < List->GetCount() ? List->Key(At) : SecIdx;
      const AnsiString Carried = Index->KeyOf(Found);
      // A key function may give an object no key while it is not in use (a key kept only in
      // memory, say): such an object neither confirms its entry nor contradicts it. A held
      // object whose key differs from its entry's may only carry a change not saved yet: the
      // key of its stored version is judged instead (read only then).
      const AnsiString Judged = Carried.IsEmpty() || Carried.View() == Filed.View() || ReadNow
                                    ? Carried
                                    : StoredKeyOf(*this, *Index, *Found);
      if (!Judged.IsEmpty() && Judged.View() != Filed.View()) {
        // Another process may have saved the object under a new key and not have filed it yet:
        // a save files its keys right after its record is written, each once it holds the
        // index file. The list is read again (a reading waits out a writer holding the file),
        // at once and then after pauses, and the entry looked up and its object read again:
        // once the change is filed, the key leads to the object that carries it now, or to
        // none (not found). A sound database answers so, never with an error. An entry that
        // still leads to an object of another key after every reading, for longer than a key
        // change waits for its file, is damage (of the entry or of the prime-index record it
        // led through): reported, never answered with that object.
        // (Inside a bulk update the lists are not read from their files: one reading.)
        if (Rereads < (BulkUpdateInProgress() ? 1 : KeyChangeRereads)) {
          if (Rereads > 0) Platform::Delay(KeyChangePauseMs);
          // The first reading takes the whole file, whatever its stamp says; a later one only
          // a file changed since.
          if (Rereads == 0) Index->DropIndexData();
          ++Rereads;
          SecondaryIndexStringList(IndexRef, Rereads > 1);
          continue;
        }
        LogDbError("Index Key Mismatch ::" + Index->IndexExtention() + "::" + Filed + "::Object " +
                   RefreshCountText(ObjectNo) + "::" + Judged);
        return nullptr;  // errors are suppressed
      }
    }
    if (Found != nullptr || !SupIndexEntryIsStale(*this, ObjectNo)) break;
    if (!DropStaleSupIndexEntry(*Index, ObjectNo)) break;
  }
  if (Found != nullptr && AForceClass != nullptr && !Found->InheritsFrom(*AForceClass)) {
    return nullptr;
  }
  return Found;
}

// The next (or previous) stored object in key order from the index's cursor; nullptr at the
// end and for an undeclared slot. Entries of deleted objects are removed on the way, and
// entries of objects that cannot be read now are passed over.
TKVMultiUserDbBaseObj* TKVMultiUserDBObjectFile::NextPrevObjectBySecondaryIndex(TIndexRef IndexRef,
                                                                                bool GetPrev) {
  TKVSupIndexRef* Index = SupIndex(IndexRef);
  if (Index == nullptr) return nullptr;
  for (;;) {
    const std::int32_t ObjectNo = GetPrev ? Index->GetPreviousIndex() : Index->GetNextIndex();
    if (ObjectNo <= 0) return nullptr;
    if (TKVMultiUserDbBaseObj* Found = ReadFileObjectByIndex(ObjectNo)) return Found;
    if (!SupIndexEntryIsStale(*this, ObjectNo)) continue;
    if (DropStaleSupIndexEntry(*Index, ObjectNo) && GetPrev) {
      // The removal moved the cursor back onto the entry before the stale one; stepping back
      // from there would pass over that entry.
      ++Index->FLastLocalIndx;
    }
  }
}

// The stored object at a position of a declared index's list (below 0 or past the end: the
// last entry), the list read first when absent or, with UpdateFirst outside a bulk update,
// brought up to date. An entry of a deleted object is removed and the object now at that
// position given instead.
TKVMultiUserDbBaseObj* TKVMultiUserDBObjectFile::SetCurrentIndexLocation(std::int32_t NewIndex,
                                                                         TIndexRef IndexRef,
                                                                         bool UpdateFirst) {
  for (;;) {
    TKVSupIndexRef* Index = SupIndex(IndexRef);
    if (Index == nullptr) return nullptr;
    if (!Index->ListUsable() || (UpdateFirst && !BulkUpdateInProgress())) {
      Index->LoadFromFile(nullptr);
    }
    const std::int32_t ObjectNo = Index->SetCurrenTIndex(NewIndex);
    if (ObjectNo < 1) return nullptr;
    if (TKVMultiUserDbBaseObj* Found = ReadFileObjectByIndex(ObjectNo)) return Found;
    if (!SupIndexEntryIsStale(*this, ObjectNo) || !DropStaleSupIndexEntry(*Index, ObjectNo)) {
      return nullptr;
    }
    UpdateFirst = false;
  }
}

// Puts every stored object's keys into every declared index (called inside a bulk update,
// so that the lists are written once at its end). Logs the first object that cannot be read
// and the number of failures; gives up reading after 50 failures. Never raises for an
// object.
void TKVMultiUserDBObjectFile::RefreshSecondaryIndexes() {
  FFailedtoBuildIndexes = false;
  int Failures = 0;
  TIndexObjectList& List = GetListofIndexObjects();
  for (std::int32_t ObjectNo = 1; ObjectNo < List.Count(); ++ObjectNo) {
    if (Failures >= RefreshFailureLimit) continue;
    const RObjRef Record = List.Record(ObjectNo);
    if (Record.FileOffset == 0 || Record.Status == 0xFFFF) continue;
    TKVIndexObject* Index = List.At(ObjectNo);
    if (Index == nullptr) continue;
    try {
      auto* Obj = dynamic_cast<TKVMultiUserDbBaseObj*>(Index->GetObject());
      if (Obj == nullptr) Obj = ReadFileObjectByIndex(ObjectNo);
      if (Obj != nullptr) UpdateIndexFiles(Obj);
    } catch (const std::exception& E) {
      if (!FFailedtoBuildIndexes) {
        LogAMessage("First failed to Build Index for Object " + RefreshCountText(ObjectNo) +
                    " of " + RefreshCountText(TotalObjectsInDb()) + " :: " + AnsiString(E.what()));
      }
      ++Failures;
      if (Failures >= RefreshFailureLimit) Failures = List.Count() - 1;
      if (Index->GetObject() == nullptr) FFailedtoBuildIndexes = true;
    }
  }
  if (Failures > 0) {
    LogAMessage("Failed to Build Index for total of " + RefreshCountText(Failures) + " of " +
                RefreshCountText(TotalObjectsInDb()) + " in database");
  }
}

}  // namespace Sharevault
