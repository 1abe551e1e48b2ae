// The database's operations on its prime index (TDbPrimeIndex.h: the file's layout and the
// rules between processes): when the list is read and written, under which lock, and what a
// file shorter than the list means.

#include <algorithm>
#include <optional>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/PositionedIO.h"
#include "Platform/RangeLockPoll.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TransactionCodes.h"
#include "Sharevault/TransactionTextParts.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// How long a prime index found too short is left alone before it is set aside: other
// processes that still have it open get the time to notice.
constexpr std::int64_t ShortIndexDeleteDelayMs = 2000;
// The records a bulk update's end appends with one write: 48 KiB, a chunk of the list's.
constexpr std::int64_t BulkRecordsPerWrite = TIndexObjectList::ChunkRecords;

}  // namespace

TIndexObjectList& TKVMultiUserDBObjectFile::GetListofIndexObjects() { return FPrimeIndex.List(); }

// Brings the index list up to date with the prime index file.
void TKVMultiUserDBObjectFile::BuildIndexRefList() {
  GetListofIndexObjects();
  if (FPrimeIndex.Rebuilding()) return;
  if (FRemoteFile) {
    LoadIndexListFromRemoteRslt(DispatchTransaction(BuildIndexTransaction()));
    return;
  }
  if (!ReadInAnIndexFile()) PurgeIndex();
}

// Reads the records past the end of the index list; False when none was read or the last
// points past the end of the data file. A prime index shorter than the list is deleted
// (unless another open still uses it) and raises "Index File <name> Not Valid".
bool TKVMultiUserDBObjectFile::ReadInAnIndexFile() {
  TIndexObjectList& List = GetListofIndexObjects();
  FPrimeIndex.SetEndOfFile(-1);
  if (!FPrimeIndex.IsOpen()) return false;
  const std::int64_t Known = List.Count();
  const std::int64_t Actual = FPrimeIndex.File()->Size();
  const std::int64_t OnFile = (Actual + RObjRefSize - 1) / RObjRefSize;
  if (OnFile < Known && !FPrimeIndex.DropBlankEntriesPast(OnFile)) {
    // The file no longer matches the list: it was cut or replaced, or a write of records
    // failed (a full disk). It is never deleted: what it still holds names the blocks a
    // rebuild should keep. It is set aside, under a name no earlier copy has, so that the
    // next opening rebuilds it, unless another open still uses it: moving it then would
    // leave that open writing into a file no one can find. A database opened read only
    // moves nothing. Either way this object is done with it until a rebuild.
    const std::string Name = FPrimeIndex.FileName().ToStdString();
    FPrimeIndex.CloseFile();
    FPrimeIndex.SetClosedForRebuild(true);
    if (FReadOnly) {
      LogAMessage("Index File " + FPrimeIndex.FileName() + " Not Valid");
      throw EInvalidPersistentFileAction("Index File " + Name + " Not Valid");
    }
    LogAMessage("Index File " + FPrimeIndex.FileName() + " Not Valid Setting Aside");
    Platform::Delay(ShortIndexDeleteDelayMs);
    const AnsiString Aside = SetPrimeIndexAside();
    if (!Aside.IsEmpty()) {
      LogAMessage("Index File " + FPrimeIndex.FileName() + " Set Aside as " + Aside);
    } else {
      LogAMessage("Index File " + FPrimeIndex.FileName() + " Set Aside Failed");
    }
    throw EInvalidPersistentFileAction("Index File " + Name + " Not Valid");
  }
  FPrimeIndex.SetEndOfFile(Actual - 1);
  if (OnFile <= Known) return false;
  FPrimeIndex.AppendRecordsFromFile(Actual);
  return List.Record(List.Count() - 1).FileOffset <= Size();
}

// Drops trailing index objects that are not recent and point past the data file's end.
void TKVMultiUserDBObjectFile::PurgeIndex() {
  TIndexObjectList* List = FPrimeIndex.ListIfMade();
  if (!List || List->Count() < 2) return;
  try {
    // The data file's size is asked only for an entry that could qualify: the usual last
    // entry (recent, or without data) ends the walk without it.
    std::int64_t DataSize = -1;
    while (List->Count() > 1) {
      const TKVIndexObject& Last = *List->At(List->Count() - 1);
      if (Last.IsRecent() || Last.CurrentOffset() <= 0) break;
      if (DataSize < 0) DataSize = Size();
      if (Last.CurrentOffset() <= DataSize) break;
      List->DropLast();
    }
  } catch (...) {
    // A purge that fails leaves the list as it is.
  }
}

// Re-reads one record into its index object, under a shared range lock of its 24 bytes.
void TKVMultiUserDBObjectFile::UpdateIndexRecord(TKVIndexObject* Index) {
  if (Index == nullptr || FRemoteFile) return;
  if (BulkUpdateInProgress()) {
    Index->SetCurrentIndexRecord(Index->CurrentIndexRecord());
    return;
  }
  if (!FPrimeIndex.IsOpen()) return;
  // Not in the file: the index object stays as it is.
  if (!FPrimeIndex.RecordInFile(Index->index())) return;
  // A new record this object holds since before it wrote it: the file holds what the index
  // object holds (and a shared lock here would turn the hold into a shared one).
  if (FRegisterLock.HoldsNewRecord(Index)) return;
  const std::int64_t P = static_cast<std::int64_t>(Index->index()) * RObjRefSize;
  Platform::TPolledRangeLock Read(FPrimeIndex.File()->Handle(), static_cast<std::uint64_t>(P),
                                  RObjRefSize, Platform::TRangeLockKind::Shared,
                                  EngineConfig().LockPoll);
  if (!Read.Locked())
    throw Platform::Exception("Failed to Read Index " + std::to_string(Index->index()));
  const RObjRef Record = FPrimeIndex.ReadRecordAt(Index->index());
  Index->SetCurrentIndexRecord(Record);
  Index->SetDiskRecord(Record);
}

// Reads object ObjectNo's record from the prime index under a shared hold of its 24 bytes,
// through the database's own open, leaving every index object as it is. False, Record
// untouched, on a remote database, for a record not in the file, or when another open
// holds the range past the poll.
bool TKVMultiUserDBObjectFile::RecordOnFile(std::int32_t ObjectNo, RObjRef& Record) {
  if (FRemoteFile || !FPrimeIndex.IsOpen() || ObjectNo <= 0) return false;
  if (!FPrimeIndex.RecordInFile(ObjectNo)) return false;
  const std::int64_t P = static_cast<std::int64_t>(ObjectNo) * RObjRefSize;
  Platform::TPolledRangeLock Read(FPrimeIndex.File()->Handle(), static_cast<std::uint64_t>(P),
                                  RObjRefSize, Platform::TRangeLockKind::Shared,
                                  EngineConfig().LockPoll);
  if (!Read.Locked()) return false;
  Record = FPrimeIndex.ReadRecordAt(ObjectNo);
  return true;
}

// Writes the records of the index list; only under the register lock. In a bulk update only
// the records this object appended, and those it changed that no one else has written or
// locked since it read them.
void TKVMultiUserDBObjectFile::WriteIndexFile() {
  if (!FRegisterLock.Held()) return;
  if (FRemoteFile) {
    const AnsiString Reply = DispatchTransaction(cSaveIndexfileTransaction());
    if (!Reply.IsEmpty()) throw Platform::Exception("WriteIndexFile::" + Reply.ToStdString());
    return;
  }
  if (!FPrimeIndex.ListIfMade()) return;
  if (BulkUpdateInProgress()) {
    // The records go only into the prime index this object read its list from: one it no
    // longer holds (set aside as damaged) may have been rebuilt or made again by now, and a
    // new one would hold nothing but this bulk update's records. The blocks hold its objects
    // for the rebuild.
    if (!FPrimeIndex.IsOpen()) throw EInvalidPersistentFileAction("WriteIndexFile::No Index File");
    WriteBulkChanges();
    return;
  }
  if (!FPrimeIndex.IsOpen()) {
    const AnsiString Name = ResolveDbFile(FPrimeIndex.FileName());
    const std::uint16_t Mode = Platform::FileExists(ToPlatformName(Name))
                                   ? Platform::fmOpenReadWrite | Platform::fmShareDenyNone
                                   : Platform::fmCreate | Platform::fmShareDenyNone;
    FPrimeIndex.OpenFile(Name, Mode);
  }
  FPrimeIndex.WriteList();
}

void TKVMultiUserDBObjectFile::WriteBulkChanges() {
  // Other processes may have saved or locked records in place while this bulk update ran:
  // rewriting every record from memory would undo their work. Only records appended here are
  // written unseen; a record changed here is written only while the file still holds what
  // this object last read of it. A number given out here whose object was never stored (its
  // save failed: a full disk) is not appended: every block a save claims has its record in
  // the file first (EnsureRecordBeforeBlock), so past the file's end there is nothing to keep.
  // An entry whose index object was never made holds its record as read: nothing to write,
  // unless it was appended here.
  const std::int64_t FileEnd = FPrimeIndex.File()->Size();
  TIndexObjectList& List = *FPrimeIndex.ListIfMade();
  const std::int32_t FirstNew = std::max(FRegisterLock.BulkFirstNewIndex(), 1);
  const auto WriteOne = [&](std::int32_t N) {
    TKVIndexObject* Index = List.At(N);
    const bool Appended = N >= FRegisterLock.BulkFirstNewIndex();
    if (!Appended && Index->CurrentIndexRecord() == Index->DiskRecord()) return;
    const std::int64_t At = static_cast<std::int64_t>(N) * RObjRefSize;
    if (Appended && At + RObjRefSize > FileEnd && Index->CurrentOffset() <= 0) {
      // Part of such a record appended before the disk filled goes too.
      if (At < FileEnd) FPrimeIndex.CutTo(At);
      return;
    }
    Platform::TPolledRangeLock Lock(FPrimeIndex.File()->Handle(), static_cast<std::uint64_t>(At),
                                    RObjRefSize, Platform::TRangeLockKind::Exclusive,
                                    EngineConfig().LockPoll);
    if (!Lock.Locked()) return;
    if (!Appended && FPrimeIndex.ReadRecordAt(N) != Index->DiskRecord()) return;
    if (!FPrimeIndex.WriteRecordAt(N, Index->CurrentIndexRecord())) {
      // A full disk: the records of this bulk update's new objects from here on are not in
      // the file. Nothing half of a record stays, and the end is refused: the file is now
      // shorter than the list, so it is set aside at its next reading and rebuilt from the
      // blocks, which hold every object saved here.
      if (Appended) FPrimeIndex.CutTo(At);
      FPrimeIndex.RefreshEndOfFile();
      throw EInvalidPersistentFileAction("WriteIndexFile::Stream write error");
    }
    Index->SetDiskRecord(Index->CurrentIndexRecord());
  };
  for (const std::int32_t N : List.MadeNumbers()) {
    if (N > 0 && N < FirstNew) WriteOne(N);
  }
  // The records appended here, which no other process has: a run of them at a time under one
  // range lock and in one write, from the index objects made and the records the list kept of
  // the entries folded (a load of a million objects writes 24 MB in 489 writes, not a million).
  // The last entries whose objects were never stored are not appended at all.
  std::int32_t End = List.Count();
  while (End > FirstNew && List.Record(End - 1).FileOffset <= 0) --End;
  if (End < List.Count() && static_cast<std::int64_t>(End) * RObjRefSize < FileEnd)
    FPrimeIndex.CutTo(static_cast<std::int64_t>(End) * RObjRefSize);
  std::vector<std::uint8_t> Run;
  for (std::int32_t First = FirstNew; First < End;) {
    const std::int32_t Count =
        std::min<std::int32_t>(End - First, static_cast<std::int32_t>(BulkRecordsPerWrite));
    Run.resize(static_cast<std::size_t>(Count) * RObjRefSize);
    for (std::int32_t I = 0; I < Count; ++I) {
      const TRObjRefBytes Bytes = EncodeRObjRef(List.Record(First + I));
      std::copy(Bytes.begin(), Bytes.end(),
                Run.begin() + static_cast<std::ptrdiff_t>(I) * RObjRefSize);
    }
    Platform::TPolledRangeLock Lock(FPrimeIndex.File()->Handle(),
                                    static_cast<std::uint64_t>(First) * RObjRefSize,
                                    static_cast<std::uint64_t>(Count) * RObjRefSize,
                                    Platform::TRangeLockKind::Exclusive, EngineConfig().LockPoll);
    if (!Lock.Locked()) {
      // Held by another open (a reader of a record among them): one record at a time.
      for (std::int32_t N = First; N < First + Count; ++N) WriteOne(N);
    } else if (!FPrimeIndex.WriteRecordsAt(First, Run.data(), Count)) {
      FPrimeIndex.CutTo(static_cast<std::int64_t>(First) * RObjRefSize);
      FPrimeIndex.RefreshEndOfFile();
      throw EInvalidPersistentFileAction("WriteIndexFile::Stream write error");
    } else {
      for (std::int32_t N = First; N < First + Count; ++N) {
        if (TKVIndexObject* Index = List.Made(N)) Index->SetDiskRecord(Index->CurrentIndexRecord());
      }
    }
    First += Count;
  }
  FPrimeIndex.RefreshEndOfFile();
}

// Moves the prime index (closed by the caller) aside for the next opening to rebuild, under
// the first set-aside name free (SetAsideNames); the name it now has, empty when another
// open holds it or the move failed. An earlier copy is never replaced.
AnsiString TKVMultiUserDBObjectFile::SetPrimeIndexAside() {
  if (FReadOnly) return AnsiString();
  const AnsiString Current = ResolveDbFile(FPrimeIndex.FileName());
  // A rename needs no room on the disk, which may be full, and never replaces a file: a name
  // taken by another process at the same moment moves this copy on to the next.
  for (int Attempt = 0; Attempt < 8; ++Attempt) {
    const AnsiString Aside = FreeSetAsideName();
    if (Platform::RenameFile(ToPlatformName(Current), ToPlatformName(Aside))) return Aside;
    if (!DbFileExists(Current) || !DbFileExists(Aside)) break;
  }
  return AnsiString();
}

bool TKVMultiUserDBObjectFile::HoldsRegisterLock() { return FRegisterLock.Holds(); }

// Gives Obj a new object number under the register lock ("Could not Lock Database " + data
// file name when the lock cannot be had); only its own new record is written.
void TKVMultiUserDBObjectFile::AllocateNewIndex(TKVMultiUserDbBaseObj* Obj) {
  CheckNotClosedForIndexRebuild();
  if (Obj == nullptr || Obj->IndexObj() != nullptr) return;
  TIndexObjectList& List = GetListofIndexObjects();
  if (BulkUpdateInProgress()) {
    // The bulk update's last new object, once its caller let it go, keeps only its record
    // (TIndexObjectList::Fold): a load of a million objects holds no index object for each.
    const std::int32_t Last = List.Count() - 1;
    if (Last >= FRegisterLock.BulkFirstNewIndex()) List.Fold(Last);
    Obj->SetIndexObj(List.Add(FPrimeIndex.NewIndexObject(NewIndexRefNo())));
    return;
  }
  if (FRemoteFile) {
    Obj->FSaveAutoRefWhenNew = TKVIndexObject::CreateBlank(Obj, this);
    Obj->SetIndexObj(Obj->FSaveAutoRefWhenNew.get());
    return;
  }
  // Under the lock kept for another new object's block (an object stored from inside that
  // object's first save), the number is given out under the same hold: the lock file it
  // holds itself cannot be opened again.
  const bool Kept = FRegisterLock.NewObjectLockFor() != nullptr;
  std::unique_ptr<Platform::TStream> Lock;
  if (!Kept) {
    const TDbRegisterLock::TShortHold Short(FRegisterLock, false);
    if (!LoadRegisterList(Lock, true))
      throw Platform::Exception("Could not Lock Database " + FileName().ToStdString());
  }
  TKVIndexObject* Added = nullptr;
  try {
    const std::int32_t N = NewIndexRefNo();
    // A block of N or higher would make two objects of one number.
    CheckNoBlockOwnsNumber(N);
    if (!FPrimeIndex.IsOpen()) {
      FPrimeIndex.OpenFile(ResolveDbFile(FPrimeIndex.FileName()),
                           Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
    }
    // A new object whose block follows under this hold keeps its record's range from before
    // the record is written to its first save: no other process reads, locks or writes the
    // record in between, so the save writes it once, as its first and only writer. (Should
    // the range be held elsewhere, the save takes it as any save does.)
    const auto P = static_cast<std::uint64_t>(N) * RObjRefSize;
    std::optional<Platform::TPolledRangeLock> RecordHold;
    if (!Kept && FRegisterLock.KeepNewIndexLock()) {
      RecordHold.emplace(FPrimeIndex.File()->Handle(), P, RObjRefSize,
                         Platform::TRangeLockKind::Exclusive, EngineConfig().LockPoll);
    }
    // Exactly the new record: records of others, which this object may hold stale copies
    // of, are never written here.
    if (!FPrimeIndex.WriteRecordAt(N, RObjRef{})) {
      // Part of the record may have reached the file (a full disk): the file goes back to
      // its end before it, as only the holder of the register lock appends.
      FPrimeIndex.CutTo(static_cast<std::int64_t>(N) * RObjRefSize);
      throw EInvalidPersistentFileAction("AllocateNewIndex::Stream write error");
    }
    Added = List.Add(FPrimeIndex.NewIndexObject(N));
    // The list was read to the end of the file under this same register lock, and only the
    // holder appends: the file now ends with the record just written.
    FPrimeIndex.SetEndOfFile((static_cast<std::int64_t>(N) + 1) * RObjRefSize - 1);
    if (RecordHold && RecordHold->Locked()) {
      RecordHold->Keep();
      FRegisterLock.KeepNewRecordHold(Added, FPrimeIndex.File()->Handle(), P);
    }
  } catch (...) {
    if (!Kept) BuildNewLockFile(Lock);
    throw;
  }
  if (Kept) {
    // The holder of the kept lock gives it back.
  } else if (FRegisterLock.KeepNewIndexLock()) {
    // Kept for the block the first save appends; FRegisterLock.Held() stays set meanwhile.
    FRegisterLock.KeepNewObjectLock(std::move(Lock), Added);
  } else {
    BuildNewLockFile(Lock);
  }
  Obj->SetIndexObj(Added);
}

// Gives back the register lock kept since Index's number was given out (see
// TDbRegisterLock::NewObjectLockFor): the register list is written, the control object's holding
// ends, the lock file is closed. Nothing when the lock is not kept for Index.
void TKVMultiUserDBObjectFile::GiveBackNewObjectLock(const TKVIndexObject* Index) {
  if (FRegisterLock.NewObjectLockFor() == nullptr || FRegisterLock.NewObjectLockFor() != Index)
    return;
  // A record no save took over goes back as written, empty.
  FRegisterLock.ReleaseNewRecordHold();
  std::unique_ptr<Platform::TStream> Lock = FRegisterLock.TakeNewObjectLock(Index);
  BuildNewLockFile(Lock);
}

std::int32_t TKVMultiUserDBObjectFile::NewIndexRefNo() {
  if (!BulkUpdateInProgress()) BuildIndexRefList();
  return GetListofIndexObjects().Count();
}

// The index object of an object number; nullptr past the end of the prime index.
TKVIndexObject* TKVMultiUserDBObjectFile::RecoverIndexObject(std::int32_t ObjectNo) {
  CheckNotClosedForIndexRebuild();
  TIndexObjectList& List = GetListofIndexObjects();
  if (ObjectNo < 0) return nullptr;
  if (ObjectNo >= List.Count()) {
    try {
      BuildIndexRefList();
    } catch (...) {
      // Looked up again below; a number still past the end has no index object.
    }
  }
  if (ObjectNo >= List.Count()) return nullptr;
  TKVIndexObject* Found = List.At(ObjectNo);
  if (Found == nullptr) {
    throw EInvalidPersistentFileAction("Nil Indx in retrieve of Index Object - Why oh Why");
  }
  return Found;
}

// As RecoverIndexObject, the record re-read; Platform::Exception "Bad Index" when none.
TKVIndexObject* TKVMultiUserDBObjectFile::IndexObjByRefNo(std::int32_t ObjectNo) {
  TKVIndexObject* Found = RecoverIndexObject(ObjectNo);
  if (Found == nullptr || Found->DbFileRef() != this) throw Platform::Exception("Bad Index");
  if (!FRemoteFile) UpdateIndexRecord(Found);
  return Found;
}

std::int32_t TKVMultiUserDBObjectFile::TotalObjectsInDb() {
  if (FRemoteFile && !BulkUpdateInProgress()) {
    return TxnDecimalOr(DispatchTransaction(cGetTotalObjectsTransaction()), 0);
  }
  return FPrimeIndex.ObjectsListed();
}

}  // namespace Sharevault
