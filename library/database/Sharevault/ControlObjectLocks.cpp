// The whole-database lock through the control object: taking it (the open of the lock file,
// which waits for a live holder), giving it back, a server session's lock taken again, and the
// control object read straight from its block.
//
// Every change of the holder is written to object 1 for the other processes to see. The
// holding (time-out and holder, stream bytes 12 to 23) keeps its place and size, so it is
// written in place: under the exclusive range of object 1's prime-index record, which every
// write of an object's payload holds and every reader of it shares, and of the bytes written,
// in one positioned write at the payload the record names now. A reader therefore sees the
// holding before or after the write, never half of it, as with a full save. The record's
// lock id and LastWrite are not involved: a writer killed in a save of object 1 leaves its
// lock id behind, and nothing here waits on it.
//
// A full save of object 1 remains for a change of the saved register list (and when the
// object has no block yet). It can be refused because another process stored the control
// object since this one read it (the save answers False and logs "Record changed"): the change
// would then silently go unrecorded, and a later store would put back a stale copy of the
// saved register list. So each change is applied to a fresh copy and stored again, a few
// times, before the operation gives up with its own text. Under the register lock no other
// process stores object 1: a record lock found on it there is one a killed writer left, and
// is cleared after a short grace.

#include <algorithm>
#include <bit>
#include <functional>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/MonotonicClock.h"
#include "Platform/PositionedIO.h"
#include "Platform/RangeLockPoll.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// A session's holding recorded by a server is waited for up to 5 s, asking again after
// pauses that grow from 25 microseconds to 2 ms.
constexpr std::int64_t SessionWaitMs = 5000;
constexpr std::int64_t FirstHoldingPollUs = 25;
constexpr std::int64_t LongestHoldingPollUs = 2000;
// A take without a time-out of its own counts for 5 seconds.
constexpr std::int32_t DefaultLockSeconds = 5;
constexpr double SecondsPerDay = 86400.0;
// A refused store of the control object is applied to a fresh copy and tried again.
constexpr int ControlStoreTries = 3;
// A record lock on object 1 found under the register lock is given this long to go.
constexpr std::int32_t LeftRecordLockGraceSeconds = 2;
// The holding in the control object's stream: the time-out (8 bytes), then the holder.
constexpr std::int64_t HoldingAt = 12;
constexpr std::int64_t HolderAt = 20;

void PutLE(std::uint8_t* Out, std::uint64_t Value, int Width) {
  for (int I = 0; I < Width; ++I) Out[I] = static_cast<std::uint8_t>(Value >> (8 * I));
}

bool SameList(const Tallyrack::TKVStringPtrList& A, const Tallyrack::TKVStringPtrList& B) {
  if (A.Count() != B.Count()) return false;
  for (int I = 0; I < A.Count(); ++I)
    if (A.Get(I) != B.Get(I)) return false;
  return true;
}

}  // namespace

TRemDbControlObj::THoldingWrite TRemDbControlObj::WriteHolding(std::int32_t Holder,
                                                               const Platform::TDateTime* TimeOut,
                                                               const TDecide& Decide) {
  TKVMultiUserDBObjectFile* Db = ControlDb();
  TKVIndexObject* Index = IndexObj();
  if (Db == nullptr || Index == nullptr || Index->BlankIndx() || Db->RemoteFile() ||
      !Db->FPrimeIndex.IsOpen() || !Db->FTheFile || Index->index() <= 0) {
    return THoldingWrite::NotInPlace;
  }
  const std::int32_t N = Index->index();
  const Platform::TRangeLockPoll& Poll = EngineConfig().LockPoll;
  Platform::TPolledRangeLock Record(Db->FPrimeIndex.File()->Handle(),
                                    static_cast<std::uint64_t>(N) * RObjRefSize, RObjRefSize,
                                    Platform::TRangeLockKind::Exclusive, Poll);
  if (!Record.Locked()) return THoldingWrite::NotInPlace;
  // Where the stream lies now: another process's save may have moved it.
  const RObjRef OnDisk = Db->FPrimeIndex.ReadRecordAt(N);
  if (OnDisk.FileOffset < 8 + BlockHeaderSize || OnDisk.Status == EmptyRecordStatus)
    return THoldingWrite::NotInPlace;
  const std::int64_t At = OnDisk.FileOffset;
  if (Decide) {
    std::uint8_t Stored[12] = {};
    if (Platform::ReadAt(*Db->FTheFile, At + HoldingAt, Stored, 12) != 12)
      return THoldingWrite::NotInPlace;
    std::uint64_t Bits = 0;
    for (int I = 7; I >= 0; --I) Bits = (Bits << 8) | Stored[I];
    std::uint32_t Was = 0;
    for (int I = 11; I >= 8; --I) Was = (Was << 8) | Stored[I];
    switch (Decide(static_cast<std::int32_t>(Was), std::bit_cast<Platform::TDateTime>(Bits))) {
      case TVerdict::Write:
        break;
      case TVerdict::Leave:
        FWholeDbLockIndex = static_cast<std::int32_t>(Was);
        return THoldingWrite::Written;
      case TVerdict::Wait:
        return THoldingWrite::Wait;
    }
  }
  std::uint8_t Bytes[12] = {};
  const std::int64_t Where = TimeOut != nullptr ? At + HoldingAt : At + HolderAt;
  const std::int64_t Count = TimeOut != nullptr ? 12 : 4;
  if (TimeOut != nullptr) PutLE(Bytes, std::bit_cast<std::uint64_t>(*TimeOut), 8);
  PutLE(Bytes + Count - 4, static_cast<std::uint32_t>(Holder), 4);
  Platform::TPolledRangeLock Data(Db->FTheFile->Handle(), static_cast<std::uint64_t>(Where),
                                  static_cast<std::uint64_t>(Count),
                                  Platform::TRangeLockKind::Exclusive, Poll);
  if (!Data.Locked()) return THoldingWrite::NotInPlace;
  if (Platform::WriteAt(*Db->FTheFile, Where, Bytes, Count) != Count)
    throw EInvalidPersistentFileAction("Stream write error");
  FWholeDbLockIndex = Holder;
  if (TimeOut != nullptr) FWholeDbLockTimeOut = *TimeOut;
  return THoldingWrite::Written;
}

TRemDbControlObj::THoldingWrite TRemDbControlObj::StoreHoldingOrRaise(
    const std::function<void()>& Change, std::int32_t Holder, const Platform::TDateTime* TimeOut,
    const TDecide& Decide, const char* Prefix) {
  THoldingWrite Done = THoldingWrite::NotInPlace;
  try {
    Done = WriteHolding(Holder, TimeOut, Decide);
  } catch (const Platform::Exception& E) {
    throw EInvalidPersistentFileAction(Prefix + E.Message());
  }
  if (Done == THoldingWrite::NotInPlace) {
    StoreOrRaise(Change, Prefix);
    return THoldingWrite::Written;
  }
  return Done;
}

void TRemDbControlObj::ClearLeftRecordLock() {
  TKVMultiUserDBObjectFile* Db = ControlDb();
  TKVIndexObject* Index = IndexObj();
  if (Db == nullptr || Index == nullptr || Db->RemoteFile() || !Db->HoldsRegisterLock()) return;
  Db->UpdateIndexRecord(Index);
  if (!Index->IsLockedByOther()) return;
  Db->LogAMessage("Control Object record lock " + AnsiString(std::to_string(Index->LockID())) +
                  " left by another writer released");
  Db->ForceLockReleaseIn(Index, LeftRecordLockGraceSeconds);
  // Read again: the comparison a save makes must start from what the file holds now.
  RefreshFromDb(false);
}

bool TRemDbControlObj::StoreChange(const std::function<void()>& Change) {
  TKVMultiUserDBObjectFile* Db = ControlDb();
  // The control object's own store must not take the register lock through the control object
  // again (an append of its block, a new class): that would wait on itself.
  const bool WasSaving = Db != nullptr && Db->FRegisterLock.SavingControl();
  if (Db != nullptr) Db->FRegisterLock.SetSavingControl(true);
  struct TRestore {
    TKVMultiUserDBObjectFile* Db;
    bool Was;
    ~TRestore() {
      if (Db != nullptr) Db->FRegisterLock.SetSavingControl(Was);
    }
  } Restore{Db, WasSaving};
  for (int Try = 0; Try < ControlStoreTries; ++Try) {
    if (Try > 0) RefreshFromDb(false);
    // Not yet in the database (a new control object): nothing to store through.
    if (IndexObj() == nullptr) {
      Change();
      return true;
    }
    ClearLeftRecordLock();
    Change();
    if (SaveToDb()) return true;
  }
  return false;
}

void TRemDbControlObj::StoreOrRaise(const std::function<void()>& Change, const char* Prefix) {
  bool Stored = false;
  try {
    Stored = StoreChange(Change);
  } catch (const Platform::Exception& E) {
    throw EInvalidPersistentFileAction(Prefix + E.Message());
  }
  if (!Stored)
    throw EInvalidPersistentFileAction(std::string(Prefix) + "Control Object not Stored");
}

bool TRemDbControlObj::LockApplys(std::int32_t ACallerLockIndex) {
  if (FInLockApplies) return true;  // re-entered, through the refresh below
  FInLockApplies = true;
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } Clear{FInLockApplies};
  try {
    if (ControlDb() == nullptr) return false;
    // One's own holding never makes one wait.
    if (FWholeDbLockIndex != 0 && FWholeDbLockIndex == ACallerLockIndex) return false;
    if (FCameFromDb) RefreshFromDb(false);
    return FWholeDbLockIndex != 0 && FWholeDbLockIndex != ACallerLockIndex &&
           Platform::Now() < FWholeDbLockTimeOut;
  } catch (const Platform::Exception& E) {
    throw EInvalidPersistentFileAction("LockApplys::" + E.Message());
  }
}

void TRemDbControlObj::AquireRegisterLock(std::unique_ptr<Platform::TStream>& Strm, bool LockWish,
                                          std::int32_t TimeOut) {
  TKVMultiUserDBObjectFile* Db = ControlDb();
  if (Db == nullptr) return;
  bool OpenedHere = false;
  try {
    if (Db->RemoteFile()) throw EInvalidPersistentFileAction("Hard Lock on Remote File");
    const std::int32_t Seconds = TimeOut == 0 ? DefaultLockSeconds : TimeOut;
    const std::int32_t Caller = Db->CurrentLockIndex();
    // The register lock is the open of the lock file: it waits for a live holder, whose
    // process keeps the file open. The holding recorded in object 1 adds to it only for a
    // server's session: a take that records a holding (a bulk update, a session's lock) waits
    // for a session's holding found there until it lapses or is cleared, also when no process
    // has the file (a server that died holding it for a session). A holding left by any other
    // caller, a local process that died with the lock (its file closed with it), keeps nobody
    // out.
    //
    // A short hold neither records nor reads a holding: a server keeps the lock file open for
    // a session the whole time the session holds the lock (between its requests too) and
    // clears the holding before it lets the file go, so a holding that stands while the file
    // is free was left by a server that died, which its restart clears. The exclusive open is
    // then all the exclusion there is, as for a local holder that died.
    const bool Recovering = FRecoveringData;
    const bool Short = LockWish && Db->FRegisterLock.ShortHold();
    const auto SessionHoldingStands = [Caller](std::int32_t Holder, Platform::TDateTime Until) {
      return Holder != 0 && Holder != Caller && Holder != NoLockIdObjectIndex &&
             Platform::Now() < Until;
    };
    const std::int64_t Started = Platform::MonotonicMilliseconds();
    std::int64_t PauseUs = FirstHoldingPollUs;
    std::int64_t PausedUs = 0;
    for (;;) {
      if (!Strm) {
        Strm = Db->OpenLockFileStream(LockWish);
        if (!Strm) {
          if (!Recovering && DbFileExists(Db->FFileObjectLockName) && LockApplys(Caller))
            throw EInvalidPersistentFileAction("Unable to Lock File");
          // Not a single open: the holding recorded by others stays as it is, and nothing is
          // stored.
          return;
        }
        OpenedHere = true;
      }
      // From here this object holds the lock file: a store below that must append a block
      // appends under this hold instead of waiting for the lock file it holds itself.
      if (LockWish) Db->FRegisterLock.SetHeld(true);
      if (Short) return;
      auto Change = [this, LockWish, Caller, Seconds, Recovering] {
        if (LockWish) {
          FWholeDbLockIndex = Caller;
          if (!Recovering) FWholeDbLockTimeOut = Platform::Now() + Seconds / SecondsPerDay;
        } else {
          FWholeDbLockIndex = 0;
        }
      };
      if (Db->FRegisterLock.SavingControl()) {
        Change();
        return;
      }
      const auto Decide = [&](std::int32_t Holder, Platform::TDateTime Until) {
        if (!Recovering && SessionHoldingStands(Holder, Until)) return TVerdict::Wait;
        // A reader clears a holding that is left: nobody has the lock file to himself.
        return LockWish || Holder != 0 ? TVerdict::Write : TVerdict::Leave;
      };
      // A recovered session's time-out stays as stored.
      const Platform::TDateTime Until = Platform::Now() + Seconds / SecondsPerDay;
      const THoldingWrite Done = StoreHoldingOrRaise(Change, LockWish ? Caller : 0,
                                                     LockWish && !Recovering ? &Until : nullptr,
                                                     Decide, "AquireRegisterLock 1::");
      if (Done != THoldingWrite::Wait) return;
      Strm.reset();
      OpenedHere = false;
      if (LockWish) Db->FRegisterLock.SetHeld(false);
      if (PausedUs >= SessionWaitMs * 1000 ||
          Platform::MonotonicMilliseconds() - Started >= SessionWaitMs) {
        throw EInvalidPersistentFileAction("Unable to Lock File");
      }
      Platform::DelayMicroseconds(PauseUs);
      PausedUs += PauseUs;
      PauseUs = std::min(PauseUs * 2, LongestHoldingPollUs);
    }
  } catch (const Platform::Exception& E) {
    if (OpenedHere) {
      Strm.reset();
      Db->FRegisterLock.SetHeld(false);
    }
    throw EInvalidPersistentFileAction("AquireRegisterLock::" + E.Message());
  }
}

void TRemDbControlObj::ReleaseWith(const Tallyrack::TKVStringPtrList* ARegisterList) {
  TKVMultiUserDBObjectFile* Db = ControlDb();
  std::int32_t Mine = -1;
  if (Db != nullptr) {
    try {
      Db->FRegisterLock.BulkLockStream().reset();
    } catch (...) {
    }
    // The same index a take records, so that a caller's release clears its own holding.
    try {
      Mine = Db->CurrentLockIndex();
    } catch (const Platform::Exception&) {
      Db->SetLockIdObject(nullptr);
      Mine = -1;
    }
  }
  auto Change = [this, Db, Mine, ARegisterList] {
    if (ARegisterList != nullptr) {
      FRegisterListSaved->Clear();
      for (int I = 0; I < ARegisterList->Count(); ++I)
        FRegisterListSaved->Add(ARegisterList->Get(I));
    }
    if (Db != nullptr && FWholeDbLockIndex == Mine) {
      Db->FRegisterLock.SetSessionBased(false);
      FWholeDbLockIndex = 0;
    }
  };
  if (Db != nullptr && Db->FRegisterLock.SavingControl()) {
    Change();
    return;
  }
  try {
    if (ARegisterList == nullptr || SameList(*FRegisterListSaved, *ARegisterList)) {
      // Only the holding can change: written in place, and only when it is this caller's.
      if (Db == nullptr || FWholeDbLockIndex != Mine) return;
      Db->FRegisterLock.SetSessionBased(false);
      StoreHoldingOrRaise(Change, 0, nullptr, {}, "ReleaseRegisterLock 3::");
      return;
    }
    try {
      StoreOrRaise(Change, "ReleaseRegisterLock 3::");
    } catch (const Platform::Exception&) {
      // The copy in memory took the new list: read it again, so that the next release finds
      // the stored list still differing and stores it.
      try {
        RefreshFromDb(false);
      } catch (const Platform::Exception&) {
      }
      throw;
    }
  } catch (const Platform::Exception& E) {
    throw EInvalidPersistentFileAction("ReleaseRegisterLock 4::" + E.Message());
  }
}

void TRemDbControlObj::ReleaseRegisterLock() { ReleaseWith(nullptr); }

void TRemDbControlObj::RefreshLockFile(const Tallyrack::TKVStringPtrList& ARegisterList) {
  ReleaseWith(&ARegisterList);
}

void TRemDbControlObj::RecoverRegisterLocks(std::unique_ptr<Platform::TStream>& AObjLckStrm) {
  TKVMultiUserDBObjectFile* Db = ControlDb();
  if (Db == nullptr || dynamic_cast<TKVMultiUserDbBaseObj*>(Db->LockIDObj()) == nullptr) return;
  FRecoveringData = true;
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } Clear{FRecoveringData};
  try {
    const std::int32_t Mine = Db->CurrentLockIndex();
    if (Mine <= 0) throw Platform::Exception("Illegal Lock Id");
    if (FWholeDbLockIndex == Mine) {
      Db->FRegisterLock.SetSessionBased(true);
      Db->LoadRegisterList(AObjLckStrm, true, 0);
      if (!AObjLckStrm) {
        // Without the lock file appends must take the lock again as usual.
        Db->FRegisterLock.SetSessionBased(false);
        throw Platform::Exception("Unable to Lock File from previous Session");
      }
    }
  } catch (const Platform::Exception& E) {
    throw EInvalidPersistentFileAction("RecoverRegisterLocks 1::" + E.Message());
  }
}

void TRemDbControlObj::NewSession(TKVMultiUserDbBaseObj* AControl) {
  const std::int32_t Session = AControl != nullptr ? AControl->index() : -1;
  try {
    // The holding as stored decides: cleared in place only when it is that session's.
    StoreHoldingOrRaise(
        [this, Session] {
          if (FWholeDbLockIndex == Session) FWholeDbLockIndex = 0;
        },
        0, nullptr,
        [Session](std::int32_t Stored, Platform::TDateTime) {
          return Stored == Session ? TVerdict::Write : TVerdict::Leave;
        },
        "");
  } catch (const Platform::Exception& E) {
    throw EInvalidPersistentFileAction("NewSession::" + E.Message());
  }
}

TRemDbControlObj* TRemDbControlObj::LoadFromRawIndex(Platform::TObject* AIndex) {
  auto* Index = dynamic_cast<TKVIndexObject*>(AIndex);
  if (Index == nullptr || Index->GetObject() != nullptr) return nullptr;
  TKVMultiUserDBObjectFile* Db = Index->DbFileRef();
  if (Db == nullptr || !Db->FTheFile) return nullptr;
  Platform::TMemoryStream Payload;
  Db->PopStream(Payload, Index, true);
  std::uint8_t Head[8] = {};
  if (Payload.Size() < 8) return nullptr;
  Payload.SetPosition(0);
  Payload.ReadBuffer(Head, 8);
  const std::uint32_t Flag =
      static_cast<std::uint32_t>(Head[4]) | (static_cast<std::uint32_t>(Head[5]) << 8) |
      (static_cast<std::uint32_t>(Head[6]) << 16) | (static_cast<std::uint32_t>(Head[7]) << 24);
  if (Flag != CcControlObjectFlag) return nullptr;
  auto Made = std::make_unique<TRemDbControlObj>(nullptr, Index);
  TRemDbControlObj* Control = Made.get();
  Index->SetObject(std::move(Made));
  Payload.SetPosition(2);  // the data version, behind the class register index
  Control->Load(Payload);
  return Control;
}

}  // namespace Sharevault
