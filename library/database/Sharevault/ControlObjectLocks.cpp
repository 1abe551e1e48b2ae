// The whole-database lock through the control object: taking it (after waiting for another
// holder's unexpired lock), giving it back, a server session's lock taken again, and the
// control object read straight from its block.
//
// Every change of the holder is stored in object 1 for the other processes to see. A store
// can be refused because another process stored the control object since this one read it
// (the save answers False and logs "Record changed"): the holding would then silently go
// unrecorded, and a later store would put back a stale copy of the saved register list. So
// each change is applied to a fresh copy and stored again, a few times, before the operation
// gives up with its own text.

#include <functional>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// Another holder's lock is waited for in rounds of 50 ms, at most 100 of them (5 s); the
// lock file's opens share the same count, up to 102.
constexpr int LockWaitRounds = 100;
constexpr int LockOpenRoundsEnd = 102;
constexpr std::int64_t LockRoundMs = 50;
// A take without a time-out of its own counts for 5 seconds.
constexpr std::int32_t DefaultLockSeconds = 5;
constexpr double SecondsPerDay = 86400.0;
// A refused store of the control object is applied to a fresh copy and tried again.
constexpr int ControlStoreTries = 3;

}  // namespace

bool TRemDbControlObj::StoreChange(const std::function<void()>& Change) {
  TKVMultiUserDBObjectFile* Db = ControlDb();
  // The control object's own store must not take the register lock through the control object
  // again (an append of its block, a new class): that would wait on itself.
  const bool WasSaving = Db != nullptr && Db->FSavingDbControl;
  if (Db != nullptr) Db->FSavingDbControl = true;
  struct TRestore {
    TKVMultiUserDBObjectFile* Db;
    bool Was;
    ~TRestore() {
      if (Db != nullptr) Db->FSavingDbControl = Was;
    }
  } Restore{Db, WasSaving};
  for (int Try = 0; Try < ControlStoreTries; ++Try) {
    if (Try > 0) RefreshFromDb(false);
    Change();
    // Not yet in the database (a new control object): nothing to store through.
    if (IndexObj() == nullptr) return true;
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
    int Counter = 0;
    if (!FRecoveringData) {
      while (Counter < LockWaitRounds && LockApplys(Caller)) {
        Platform::Delay(LockRoundMs);
        ++Counter;
      }
      // Every round was used: the other holder's lock stands. The lock file is not opened
      // after that, so the take fails without ever holding the lock.
      if (Counter >= LockWaitRounds) throw EInvalidPersistentFileAction("Unable to Lock File");
    }
    const std::uint16_t Mode = LockWish ? Platform::fmOpenReadWrite | Platform::fmShareExclusive
                                        : Platform::fmOpenRead | Platform::fmShareDenyWrite;
    const auto TryOpen = [&](const AnsiString& Name) {
      try {
        Strm = std::make_unique<Platform::TFileStream>(ToPlatformName(Name), Mode);
        OpenedHere = true;
      } catch (const Platform::EStreamError&) {
      }
    };
    while (!Strm && Counter < LockOpenRoundsEnd) {
      // The name as spelt is opened without first asking whether the file exists; only a
      // refused open asks, to tell a lock file another open holds (wait a round) from a
      // missing one (nothing to wait for) or one spelt in another letter case (open that).
      TryOpen(Db->FFileObjectLockName);
      if (Strm) break;
      const AnsiString Name = ExistingDbFile(Db->FFileObjectLockName);
      if (Name.IsEmpty()) break;
      if (Name != Db->FFileObjectLockName) TryOpen(Name);
      if (Strm) break;
      Platform::Delay(LockRoundMs);
      ++Counter;
    }
    // Not a single open: the holding recorded by others stays as it is, and nothing is stored.
    if (!Strm) return;
    // From here this object holds the lock file: a store below that must append a block
    // appends under this hold instead of waiting for the lock file it holds itself.
    if (LockWish) Db->FIsLocked = true;
    const bool Recovering = FRecoveringData;
    auto Change = [this, LockWish, Caller, Seconds, Recovering] {
      if (LockWish) {
        FWholeDbLockIndex = Caller;
        if (!Recovering) FWholeDbLockTimeOut = Platform::Now() + Seconds / SecondsPerDay;
      } else {
        FWholeDbLockIndex = 0;
      }
    };
    if (Db->FSavingDbControl) {
      Change();
    } else {
      StoreOrRaise(Change, "AquireRegisterLock 1::");
    }
  } catch (const Platform::Exception& E) {
    if (OpenedHere) {
      Strm.reset();
      Db->FIsLocked = false;
    }
    throw EInvalidPersistentFileAction("AquireRegisterLock::" + E.Message());
  }
}

void TRemDbControlObj::ReleaseWith(const Tallyrack::TKVStringPtrList* ARegisterList) {
  TKVMultiUserDBObjectFile* Db = ControlDb();
  std::int32_t Mine = -1;
  if (Db != nullptr) {
    try {
      Db->FBulkLockStream.reset();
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
      Db->FSessionBasedLock = false;
      FWholeDbLockIndex = 0;
    }
  };
  if (Db != nullptr && Db->FSavingDbControl) {
    Change();
    return;
  }
  try {
    StoreOrRaise(Change, "ReleaseRegisterLock 3::");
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
      Db->FSessionBasedLock = true;
      Db->LoadRegisterList(AObjLckStrm, true, 0);
      if (!AObjLckStrm) {
        // Without the lock file appends must take the lock again as usual.
        Db->FSessionBasedLock = false;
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
    StoreOrRaise(
        [this, Session] {
          if (FWholeDbLockIndex == Session) FWholeDbLockIndex = 0;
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
