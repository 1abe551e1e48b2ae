// The database's operations on its prime index (TDbPrimeIndex.h: the file's layout and the
// rules between processes): when the list is read and written, under which lock, and what a
// file shorter than the list means.

#include <algorithm>
#include <map>
#include <memory>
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
  CheckUsedWhereOpened();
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
  CheckUsedWhereOpened();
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
  //
  // No block the record does not name may keep the object's number once the record is
  // written and unlocked: a rebuild from the blocks alone could file it over a later save.
  // Such blocks are the ones this bulk update's saves and deletes left (noted as they left
  // them), and, for a record found locked by another holder whose lock the bulk update
  // overrode, any a holder that died in a move left (found by a walk over the block heads).
  // For a record on file before, they are held (readers waited out) before the record is
  // written, the record is written with this database's lock id in it, they are freed, and the
  // record is then unlocked: a process killed between leaves the record locked, for a forced
  // release to free them. A record whose blocks cannot be held keeps its old version, the
  // blocks this bulk update gave it go back, and its object is reported at the end
  // (FBulkNotStored). A new object's blocks left (it moved again within the bulk update) are
  // no one else's: they are freed before the records are appended.
  const std::int64_t FileEnd = FPrimeIndex.File()->Size();
  const std::uint32_t OwnId = FRegisterLock.ProcessLockId();
  TIndexObjectList& List = *FPrimeIndex.ListIfMade();
  const std::int32_t FirstNew = std::max(FRegisterLock.BulkFirstNewIndex(), 1);
  const auto Changed = [](const TKVIndexObject* Index) {
    return Index->CurrentIndexRecord() != Index->DiskRecord();
  };
  std::map<std::int32_t, std::vector<std::int64_t>> LeftHere;
  for (const TDbRegisterLock::TBulkLeftBlock& Block : FRegisterLock.TakeBulkLeftBlocks())
    LeftHere[Block.ObjectNo].push_back(Block.Offset);
  std::vector<std::int32_t> Overridden;
  for (const std::int32_t N : List.MadeNumbers()) {
    const TKVIndexObject* Index = N > 0 && N < FirstNew ? List.Made(N) : nullptr;
    if (Index != nullptr && Changed(Index) && Index->DiskRecord().LockID != 0 &&
        Index->DiskRecord().LockID != OwnId)
      Overridden.push_back(N);
  }
  std::map<std::int32_t, std::vector<std::int64_t>> LeftByOthers;
  for (const TNumberedBlock& Block : BlocksCarrying(Overridden))
    LeftByOthers[Block.ObjectNo].push_back(Block.Payload);
  const auto WriteOne = [&](std::int32_t N) {
    TKVIndexObject* Index = List.At(N);
    const bool Appended = N >= FRegisterLock.BulkFirstNewIndex();
    if (!Appended && !Changed(Index)) return;
    const std::int64_t At = static_cast<std::int64_t>(N) * RObjRefSize;
    if (Appended && At + RObjRefSize > FileEnd && Index->CurrentOffset() <= 0) {
      // Part of such a record appended before the disk filled goes too.
      if (At < FileEnd) FPrimeIndex.CutTo(At);
      return;
    }
    const std::int64_t Named = Index->CurrentOffset();
    const std::int64_t Before = Appended ? 0 : Index->DiskRecord().FileOffset;
    // The blocks to free once the record is written: every block of the number found but the
    // one it names now (a new object's went before the appends).
    std::vector<std::int64_t> Going;
    // The blocks another holder left count only beside a sound record (see ForceLockReleaseIn):
    // one that names a block of the number, or one a delete emptied.
    const auto Others = LeftByOthers.find(N);
    const bool Sound = Others != LeftByOthers.end() &&
                       (Named > 0 ? std::find(Others->second.begin(), Others->second.end(),
                                              Named) != Others->second.end()
                                  : Index->CurrentIndexRecord().Status == EmptyRecordStatus);
    for (const auto* Found : {&LeftHere, Sound ? &LeftByOthers : &LeftHere}) {
      const auto Of = Found->find(N);
      if (Appended || Of == Found->end()) continue;
      for (const std::int64_t Payload : Of->second) {
        if (Payload > 0 && Payload != Named &&
            std::find(Going.begin(), Going.end(), Payload) == Going.end())
          Going.push_back(Payload);
      }
    }
    // The blocks this bulk update gave the object, given back when its record stays as it
    // was.
    const auto GiveBackOwnBlocks = [&] {
      std::vector<std::int64_t> Own;
      if (auto Of = LeftHere.find(N); Of != LeftHere.end()) Own = Of->second;
      Own.push_back(Named);
      for (const std::int64_t Payload : Own) {
        if (Payload <= 0 || Payload == Before) continue;
        try {
          ReleaseBlockAt(Payload, 0, N);
        } catch (const Platform::Exception& E) {
          LogAMessage("EndBulkUpDate::" + AnsiString(E.Message()));
        }
      }
    };
    std::vector<std::unique_ptr<std::optional<Platform::TPolledRangeLock>>> Holds;
    std::vector<std::uint32_t> Lengths;
    try {
      for (const std::int64_t Payload : Going) {
        Holds.push_back(std::make_unique<std::optional<Platform::TPolledRangeLock>>());
        Lengths.push_back(HoldBlockForRelease(Payload, 0, *Holds.back()));
      }
    } catch (const Platform::Exception& E) {
      Holds.clear();
      FBulkNotStored += "EndBulkUpDate::Object " + AnsiString(std::to_string(N)) +
                        " not stored::ReleaseFileSpace::" + AnsiString(E.Message()) + CRLF();
      GiveBackOwnBlocks();
      return;
    }
    Platform::TPolledRangeLock Lock(FPrimeIndex.File()->Handle(), static_cast<std::uint64_t>(At),
                                    RObjRefSize, Platform::TRangeLockKind::Exclusive,
                                    EngineConfig().LockPoll);
    if (!Lock.Locked() || (!Appended && FPrimeIndex.ReadRecordAt(N) != Index->DiskRecord())) {
      Holds.clear();
      if (!Appended) GiveBackOwnBlocks();
      return;
    }
    RObjRef Record = Index->CurrentIndexRecord();
    if (!Going.empty()) Record.LockID = OwnId;
    if (!FPrimeIndex.WriteRecordAt(N, Record)) {
      // A full disk: the records of this bulk update's new objects from here on are not in
      // the file. Nothing half of a record stays, and the end is refused: the file is now
      // shorter than the list, so it is set aside at its next reading and rebuilt from the
      // blocks, which hold every object saved here.
      if (Appended) FPrimeIndex.CutTo(At);
      FPrimeIndex.RefreshEndOfFile();
      throw EInvalidPersistentFileAction("WriteIndexFile::Stream write error");
    }
    if (!Going.empty()) {
      for (std::size_t I = 0; I < Going.size(); ++I) {
        try {
          FreeHeldBlock(Going[I], Lengths[I], N);
        } catch (const Platform::Exception& E) {
          LogAMessage("EndBulkUpDate::" + AnsiString(E.Message()));
        }
      }
      Holds.clear();
      Record.LockID = 0;
      if (!FPrimeIndex.WriteRecordAt(N, Record)) {
        throw EInvalidPersistentFileAction("WriteIndexFile::Stream write error");
      }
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
  // The blocks a new object left, moved again within this bulk update, go first: no one else
  // knows of them, and a process killed before the appends leaves no record of the object.
  for (const auto& [N, Blocks] : LeftHere) {
    if (N < FirstNew || N >= List.Count()) continue;
    const std::int64_t Named = List.Record(N).FileOffset;
    for (const std::int64_t Payload : Blocks) {
      if (Payload <= 0 || Payload == Named) continue;
      try {
        ReleaseBlockAt(Payload, 0, N);
      } catch (const Platform::Exception& E) {
        LogAMessage("EndBulkUpDate::" + AnsiString(E.Message()));
      }
    }
  }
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
