// The prime index file (.VIX) and the index list kept from it.
//
// Record i (24 bytes, RObjRef.h) lies at byte i * 24 and describes object number i; record 0
// is a placeholder of zeros. Entry i of the index list is the index object of number i.
// Invariants between processes:
//  - a record is appended only under the register lock, after the list was brought up to
//    date under that same lock, so no number is handed out twice; the append writes its own
//    24 bytes and nothing else;
//  - an existing record is written only under the byte-range lock of its 24 bytes, and read
//    under a shared lock of them, so no reader sees half a record.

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

}  // namespace

TIndexObjectList& TKVMultiUserDBObjectFile::GetListofIndexObjects() {
  if (!FListOfIndexObjects) {
    // A new list: every object cached by the one before is gone.
    ++FCacheGeneration;
    FListOfIndexObjects = std::make_unique<TIndexObjectList>();
    FListOfIndexObjects->push_back(std::make_unique<TKVIndexObject>(0, this));
  }
  return *FListOfIndexObjects;
}

void TKVMultiUserDBObjectFile::RefreshEndOfIndexFile() {
  FEndOfIndexFile = FIndexFile ? FIndexFile->Size() - 1 : -1;
}

RObjRef TKVMultiUserDBObjectFile::ReadRecordAt(std::int32_t ObjectNo) {
  std::uint8_t Bytes[RObjRefSize] = {};
  if (FIndexFile) {
    Platform::ReadAt(*FIndexFile, static_cast<std::int64_t>(ObjectNo) * RObjRefSize, Bytes,
                     RObjRefSize);
  }
  return DecodeRObjRef(Bytes);
}

bool TKVMultiUserDBObjectFile::WriteRecordAt(std::int32_t ObjectNo, const RObjRef& Record) {
  if (!FIndexFile) return false;
  const TRObjRefBytes Bytes = EncodeRObjRef(Record);
  return Platform::WriteAt(*FIndexFile, static_cast<std::int64_t>(ObjectNo) * RObjRefSize,
                           Bytes.data(), RObjRefSize) == RObjRefSize;
}

void TKVMultiUserDBObjectFile::BuildIndexRefList() {
  GetListofIndexObjects();
  if (FInRecoverIndexs) return;
  if (FRemoteFile) {
    LoadIndexListFromRemoteRslt(DispatchTransaction(BuildIndexTransaction()));
    return;
  }
  if (!ReadInAnIndexFile()) PurgeIndex();
}

bool TKVMultiUserDBObjectFile::ReadInAnIndexFile() {
  TIndexObjectList& List = GetListofIndexObjects();
  FEndOfIndexFile = -1;
  if (!FIndexFile) return false;
  const auto Known = static_cast<std::int64_t>(List.size());
  const std::int64_t Actual = FIndexFile->Size();
  const std::int64_t OnFile = (Actual + RObjRefSize - 1) / RObjRefSize;
  if (OnFile < Known && !DropBlankEntriesPast(OnFile)) {
    // The file no longer matches the list: it was cut or replaced, or a write of records
    // failed (a full disk). It is never deleted: what it still holds names the blocks a
    // rebuild should keep. It is set aside, under a name no earlier copy has, so that the
    // next opening rebuilds it, unless another open still uses it: moving it then would
    // leave that open writing into a file no one can find. A database opened read only
    // moves nothing. Either way this object is done with it until a rebuild.
    const std::string Name = FIndexFileName.ToStdString();
    FIndexFile.reset();
    FIndexFileHandle = -1;
    FClosedForIndexRebuild = true;
    if (FReadOnly) {
      LogAMessage("Index File " + FIndexFileName + " Not Valid");
      throw EInvalidPersistentFileAction("Index File " + Name + " Not Valid");
    }
    LogAMessage("Index File " + FIndexFileName + " Not Valid Setting Aside");
    Platform::Delay(ShortIndexDeleteDelayMs);
    const AnsiString Aside = SetPrimeIndexAside();
    if (!Aside.IsEmpty()) {
      LogAMessage("Index File " + FIndexFileName + " Set Aside as " + Aside);
    } else {
      LogAMessage("Index File " + FIndexFileName + " Set Aside Failed");
    }
    throw EInvalidPersistentFileAction("Index File " + Name + " Not Valid");
  }
  FEndOfIndexFile = Actual - 1;
  const std::int64_t Records = (Actual + RObjRefSize - 1) / RObjRefSize;
  if (Records <= Known) return false;
  try {
    // One read for all new records; a partial last record reads as zeros past the end.
    std::vector<std::uint8_t> Bytes(static_cast<std::size_t>((Records - Known) * RObjRefSize), 0);
    Platform::ReadAt(*FIndexFile, Known * RObjRefSize, Bytes.data(),
                     static_cast<std::int64_t>(Bytes.size()));
    for (std::int64_t N = Known; N < Records; ++N) {
      auto Index = std::make_unique<TKVIndexObject>(static_cast<std::int32_t>(N), this);
      const RObjRef Record =
          DecodeRObjRef(&Bytes[static_cast<std::size_t>((N - Known) * RObjRefSize)]);
      Index->SetCurrentIndexRecord(Record);
      Index->SetDiskRecord(Record);
      List.push_back(std::move(Index));
    }
  } catch (const Platform::Exception& E) {
    throw EInvalidPersistentFileAction("Why Oh Why Update Indexes - Failed to Load Index No" +
                                       std::to_string(List.size()) + "\r :: " + E.Message());
  }
  return List.back()->CurrentOffset() <= Size();
}

bool TKVMultiUserDBObjectFile::DropBlankEntriesPast(std::int64_t Records) {
  // Only the holder of the register lock appends, and it takes back nothing but the record it
  // appended itself (a write the disk cut short): a record as appended, 24 zero bytes, with
  // no object read through it. Anything else past the end is damage.
  // A file without even its placeholder record was emptied, not cut back by an append.
  if (Records < 1) return false;
  TIndexObjectList& List = GetListofIndexObjects();
  for (std::size_t N = static_cast<std::size_t>(Records); N < List.size(); ++N) {
    const TKVIndexObject* Index = List[N].get();
    if (Index == nullptr || Index->GetObject() != nullptr ||
        Index->CurrentIndexRecord() != RObjRef{} || Index->DiskRecord() != RObjRef{}) {
      return false;
    }
  }
  while (static_cast<std::int64_t>(List.size()) > Records) List.pop_back();
  return true;
}

void TKVMultiUserDBObjectFile::PurgeIndex() {
  if (!FListOfIndexObjects || FListOfIndexObjects->size() < 2) return;
  try {
    // The data file's size is asked only for an entry that could qualify: the usual last
    // entry (recent, or without data) ends the walk without it.
    std::int64_t DataSize = -1;
    while (FListOfIndexObjects->size() > 1) {
      const TKVIndexObject& Last = *FListOfIndexObjects->back();
      if (Last.IsRecent() || Last.CurrentOffset() <= 0) break;
      if (DataSize < 0) DataSize = Size();
      if (Last.CurrentOffset() <= DataSize) break;
      FListOfIndexObjects->pop_back();
    }
  } catch (...) {
    // A purge that fails leaves the list as it is.
  }
}

void TKVMultiUserDBObjectFile::UpdateIndexRecord(TKVIndexObject* Index) {
  if (Index == nullptr || FRemoteFile) return;
  if (BulkUpdateInProgress()) {
    Index->SetCurrentIndexRecord(Index->CurrentIndexRecord());
    return;
  }
  if (!FIndexFile) return;
  const std::int64_t P = static_cast<std::int64_t>(Index->index()) * RObjRefSize;
  if (P >= FEndOfIndexFile) RefreshEndOfIndexFile();
  if (P >= FEndOfIndexFile) return;  // not in the file: the index object stays as it is
  Platform::TPolledRangeLock Read(FIndexFile->Handle(), static_cast<std::uint64_t>(P), RObjRefSize,
                                  Platform::TRangeLockKind::Shared, EngineConfig().LockPoll);
  if (!Read.Locked())
    throw Platform::Exception("Failed to Read Index " + std::to_string(Index->index()));
  const RObjRef Record = ReadRecordAt(Index->index());
  Index->SetCurrentIndexRecord(Record);
  Index->SetDiskRecord(Record);
}

bool TKVMultiUserDBObjectFile::RecordOnFile(std::int32_t ObjectNo, RObjRef& Record) {
  if (FRemoteFile || !FIndexFile || ObjectNo <= 0) return false;
  const std::int64_t P = static_cast<std::int64_t>(ObjectNo) * RObjRefSize;
  if (P >= FEndOfIndexFile) RefreshEndOfIndexFile();
  if (P >= FEndOfIndexFile) return false;
  Platform::TPolledRangeLock Read(FIndexFile->Handle(), static_cast<std::uint64_t>(P), RObjRefSize,
                                  Platform::TRangeLockKind::Shared, EngineConfig().LockPoll);
  if (!Read.Locked()) return false;
  Record = ReadRecordAt(ObjectNo);
  return true;
}

void TKVMultiUserDBObjectFile::WriteIndexFile() {
  if (!FIsLocked) return;
  if (FRemoteFile) {
    const AnsiString Reply = DispatchTransaction(cSaveIndexfileTransaction());
    if (!Reply.IsEmpty()) throw Platform::Exception("WriteIndexFile::" + Reply.ToStdString());
    return;
  }
  if (!FListOfIndexObjects) return;
  if (BulkUpdateInProgress()) {
    // The records go only into the prime index this object read its list from: one it no
    // longer holds (set aside as damaged) may have been rebuilt or made again by now, and a
    // new one would hold nothing but this bulk update's records. The blocks hold its objects
    // for the rebuild.
    if (!FIndexFile) throw EInvalidPersistentFileAction("WriteIndexFile::No Index File");
    WriteBulkChanges();
    return;
  }
  if (!FIndexFile) {
    const Platform::UnicodeString Name = ToPlatformName(ResolveDbFile(FIndexFileName));
    const std::uint16_t Mode = Platform::FileExists(Name)
                                   ? Platform::fmOpenReadWrite | Platform::fmShareDenyNone
                                   : Platform::fmCreate | Platform::fmShareDenyNone;
    FIndexFile = std::make_unique<Platform::TFileStream>(Name, Mode);
    FIndexFileHandle = FIndexFile->Handle();
  }
  std::vector<std::uint8_t> Bytes;
  Bytes.reserve(FListOfIndexObjects->size() * RObjRefSize);
  for (const auto& Index : *FListOfIndexObjects) {
    if (!Index) throw EInvalidPersistentFileAction("Non Index Object On List");
    const TRObjRefBytes Record = EncodeRObjRef(Index->CurrentIndexRecord());
    Bytes.insert(Bytes.end(), Record.begin(), Record.end());
  }
  const std::int64_t Written =
      Platform::WriteAt(*FIndexFile, 0, Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  RefreshEndOfIndexFile();
  if (Written != static_cast<std::int64_t>(Bytes.size())) {
    throw EInvalidPersistentFileAction("WriteIndexFile::Stream write error");
  }
}

void TKVMultiUserDBObjectFile::WriteBulkChanges() {
  // Other processes may have saved or locked records in place while this bulk update ran:
  // rewriting every record from memory would undo their work. Only records appended here are
  // written unseen; a record changed here is written only while the file still holds what
  // this object last read of it. A number given out here whose object was never stored (its
  // save failed: a full disk) is not appended: every block a save claims has its record in
  // the file first (EnsureRecordBeforeBlock), so past the file's end there is nothing to keep.
  const std::int64_t FileEnd = FIndexFile->Size();
  for (const auto& Index : *FListOfIndexObjects) {
    if (!Index) throw EInvalidPersistentFileAction("Non Index Object On List");
    const std::int32_t N = Index->index();
    if (N == 0) continue;
    const bool Appended = N >= FBulkFirstNewIndex;
    if (!Appended && Index->CurrentIndexRecord() == Index->DiskRecord()) continue;
    const std::int64_t At = static_cast<std::int64_t>(N) * RObjRefSize;
    if (Appended && At + RObjRefSize > FileEnd && Index->CurrentOffset() <= 0) {
      // Part of such a record appended before the disk filled goes too.
      if (At < FileEnd) CutIndexFileTo(At);
      continue;
    }
    Platform::TPolledRangeLock Lock(FIndexFile->Handle(),
                                    static_cast<std::uint64_t>(N) * RObjRefSize, RObjRefSize,
                                    Platform::TRangeLockKind::Exclusive, EngineConfig().LockPoll);
    if (!Lock.Locked()) continue;
    if (!Appended && ReadRecordAt(N) != Index->DiskRecord()) continue;
    if (!WriteRecordAt(N, Index->CurrentIndexRecord())) {
      // A full disk: the records of this bulk update's new objects from here on are not in
      // the file. Nothing half of a record stays, and the end is refused: the file is now
      // shorter than the list, so it is set aside at its next reading and rebuilt from the
      // blocks, which hold every object saved here.
      if (Appended) CutIndexFileTo(static_cast<std::int64_t>(N) * RObjRefSize);
      RefreshEndOfIndexFile();
      throw EInvalidPersistentFileAction("WriteIndexFile::Stream write error");
    }
    Index->SetDiskRecord(Index->CurrentIndexRecord());
  }
  RefreshEndOfIndexFile();
}

void TKVMultiUserDBObjectFile::CutIndexFileTo(std::int64_t Length) {
  if (!FIndexFile) return;
  try {
    if (FIndexFile->Size() > Length) FIndexFile->SetSize(Length);
  } catch (const Platform::Exception&) {
    // Left as it is: a partial last record reads as a record of zeros past the end.
  }
  RefreshEndOfIndexFile();
}

AnsiString TKVMultiUserDBObjectFile::SetPrimeIndexAside() {
  if (FReadOnly) return AnsiString();
  const AnsiString Current = ResolveDbFile(FIndexFileName);
  // A rename needs no room on the disk, which may be full, and never replaces a file: a name
  // taken by another process at the same moment moves this copy on to the next.
  for (int Attempt = 0; Attempt < 8; ++Attempt) {
    const AnsiString Aside = FreeSetAsideName();
    if (Platform::RenameFile(ToPlatformName(Current), ToPlatformName(Aside))) return Aside;
    if (!DbFileExists(Current) || !DbFileExists(Aside)) break;
  }
  return AnsiString();
}

bool TKVMultiUserDBObjectFile::HoldsRegisterLock() {
  return FIsLocked || FSessionBasedLock || BulkUpdateInProgress();
}

void TKVMultiUserDBObjectFile::AllocateNewIndex(TKVMultiUserDbBaseObj* Obj) {
  CheckNotClosedForIndexRebuild();
  if (Obj == nullptr || Obj->IndexObj() != nullptr) return;
  TIndexObjectList& List = GetListofIndexObjects();
  if (BulkUpdateInProgress()) {
    List.push_back(std::make_unique<TKVIndexObject>(NewIndexRefNo(), this));
    Obj->SetIndexObj(List.back().get());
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
  const bool Kept = FNewObjectLockFor != nullptr;
  std::unique_ptr<Platform::TStream> Lock;
  if (!Kept && !LoadRegisterList(Lock, true)) {
    throw Platform::Exception("Could not Lock Database " + FileName().ToStdString());
  }
  TKVIndexObject* Added = nullptr;
  try {
    const std::int32_t N = NewIndexRefNo();
    // A block of N or higher would make two objects of one number.
    CheckNoBlockOwnsNumber(N);
    if (!FIndexFile) {
      FIndexFile = std::make_unique<Platform::TFileStream>(
          ToPlatformName(ResolveDbFile(FIndexFileName)),
          Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
      FIndexFileHandle = FIndexFile->Handle();
    }
    // Exactly the new record: records of others, which this object may hold stale copies
    // of, are never written here.
    if (!WriteRecordAt(N, RObjRef{})) {
      // Part of the record may have reached the file (a full disk): the file goes back to
      // its end before it, as only the holder of the register lock appends.
      CutIndexFileTo(static_cast<std::int64_t>(N) * RObjRefSize);
      throw EInvalidPersistentFileAction("AllocateNewIndex::Stream write error");
    }
    List.push_back(std::make_unique<TKVIndexObject>(N, this));
    Added = List.back().get();
    // The list was read to the end of the file under this same register lock, and only the
    // holder appends: the file now ends with the record just written.
    FEndOfIndexFile = (static_cast<std::int64_t>(N) + 1) * RObjRefSize - 1;
  } catch (...) {
    if (!Kept) BuildNewLockFile(Lock);
    throw;
  }
  if (Kept) {
    // The holder of the kept lock gives it back.
  } else if (FKeepNewIndexLock) {
    // Kept for the block the first save appends; FIsLocked stays set meanwhile.
    FNewObjectLock = std::move(Lock);
    FNewObjectLockFor = Added;
  } else {
    BuildNewLockFile(Lock);
  }
  Obj->SetIndexObj(Added);
}

void TKVMultiUserDBObjectFile::GiveBackNewObjectLock(const TKVIndexObject* Index) {
  if (FNewObjectLockFor == nullptr || FNewObjectLockFor != Index) return;
  FNewObjectLockFor = nullptr;
  BuildNewLockFile(FNewObjectLock);
}

std::int32_t TKVMultiUserDBObjectFile::NewIndexRefNo() {
  if (!BulkUpdateInProgress()) BuildIndexRefList();
  return static_cast<std::int32_t>(GetListofIndexObjects().size());
}

TKVIndexObject* TKVMultiUserDBObjectFile::RecoverIndexObject(std::int32_t ObjectNo) {
  CheckNotClosedForIndexRebuild();
  TIndexObjectList& List = GetListofIndexObjects();
  if (ObjectNo < 0) return nullptr;
  if (static_cast<std::size_t>(ObjectNo) >= List.size()) {
    try {
      BuildIndexRefList();
    } catch (...) {
      // Looked up again below; a number still past the end has no index object.
    }
  }
  if (static_cast<std::size_t>(ObjectNo) >= List.size()) return nullptr;
  TKVIndexObject* Found = List[static_cast<std::size_t>(ObjectNo)].get();
  if (Found == nullptr) {
    throw EInvalidPersistentFileAction("Nil Indx in retrieve of Index Object - Why oh Why");
  }
  return Found;
}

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
  if (!FListOfIndexObjects) return 0;
  return static_cast<std::int32_t>(FListOfIndexObjects->size()) - 1;
}

}  // namespace Sharevault
