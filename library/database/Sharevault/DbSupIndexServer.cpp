// The supplementary indexes of a remote database, server side: answering a client's "Rst"
// (its body is drawn in DbSupIndexRemote.cpp) and filing the keys that arrive behind a "Put".
//
// A server's index objects are declared on demand, one per slot a request names, without key
// functions; their lists follow their files as any local index's do.
//
// Dates. A client sends the date of the list it holds, and the server sends its list only when
// its own date differs; a client's whole list is stored only when its date is the server's.
// That date is the file's DOS date, made strictly increasing per index object (see Remember in
// SupIndexFile.cpp): two changes within the 2 seconds of one DOS date must not look alike.
//
// Holds. A locking read ("L") keeps the index file open, nobody else, for the session that
// asked, so that no other process changes it before that session's update ("Y"). The hold is
// that session's alone: its update or plain read ends it, as does its end or 10 seconds without
// use (the host's timer); other sessions read and write through it without ending it. A key of
// a "Put" that arrives during a hold is written through the held file at once and gives the
// index a new date, so that the holder's update, based on the older list, is refused.

#include <string>
#include <utility>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/MonotonicClock.h"
#include "Platform/TFileStream.h"
#include "Sharevault/DbFileSet.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/SupIndexWire.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace Sharevault {

namespace {

AnsiString WireDateText(std::int32_t Date) {
  Platform::TDateTime When = 0;
  if (!DosDateToDateTime(Date, When)) return {};
  return MonthDayTimeText(When);
}

}  // namespace

// ---- The database ---------------------------------------------------------------------------

// Server (DbSupIndexServer.cpp). Answers a client's "Rst" body. A slot without an index
// gets one, without key function. An update ("Y") is stored only when its date is the
// index's date now, or with AForce (the client holds the whole-database lock); the
// one-argument form forces when a lock-id object is set or a bulk update runs. Raises
// EInvalidPersistentFileAction "RemoteUpdateIndex::" + message ("RemoteFile npt allowed" on
// a remote database, "7" when no index can be had).
AnsiString TKVMultiUserDBObjectFile::RemoteUpdateSupplementaryIndex(const AnsiString& AData) {
  // This object's one client holds the whole-database lock when a lock-id object is named or
  // a bulk update runs here.
  return RemoteUpdateSupplementaryIndex(
      AData, nullptr, FRegisterLock.LockIdObject() != nullptr || BulkUpdateInProgress());
}

AnsiString TKVMultiUserDBObjectFile::RemoteUpdateSupplementaryIndex(const AnsiString& AData,
                                                                    Platform::TObject* ASession,
                                                                    bool AForce) {
  try {
    if (FRemoteFile) throw Platform::Exception("RemoteFile npt allowed");
    TKVSupIndexKeyList List;
    AnsiString Extension;
    std::int32_t Date = 0;
    char Action = '\0';
    UnPackSupIndexList(AData, Extension, Date, &List, Action);
    const TIndexRef Slot = SupIndxFrmExt(Extension);
    if (SupIndex(Slot) == nullptr) AddIndex(TDBIndexProc(), Slot, false);
    TKVSupIndexRef* Index = SupIndex(Slot);
    if (Index == nullptr) throw Platform::Exception("7");
    if (Action == 'Y') return Index->RemoteUpdate(&List, Date, AForce, ASession);
    const AnsiString Answer = Index->RemoteRead(Date, Action == 'L', ASession);
    // The client's list is current: the answer carries no list.
    if (Index->FLastFileDate == Date) {
      return PackSupIndexList(Index, false, !BulkUpdateInProgress() && Action == 'L');
    }
    return Answer;
  } catch (const std::exception& E) {
    throw Keepsake::EInvalidPersistentFileAction(std::string("RemoteUpdateIndex::") + E.what());
  }
}

bool TKVMultiUserDBObjectFile::LastSaveReplacedOwn(std::int32_t ObjectNo) const {
  const TIndexObjectList* List = FPrimeIndex.ListIfMade();
  const TKVIndexObject* Index = List != nullptr ? List->Made(ObjectNo) : nullptr;
  return Index != nullptr && Index->SavedOverOwnVersion();
}

// Receives one supplementary-index key of an object that a remote client saved; an empty
// key removes the object from that index. A slot without an index gets one (no key
// function) for a key, or when its file exists (as last seen by SlotFileExists). Nothing on
// a remote database. Never raises.
void TKVMultiUserDBObjectFile::RemoteUpdateIdxEntry(int Slot, std::int32_t ObjectNo,
                                                    const AnsiString& Key) {
  if (FRemoteFile || Slot < 0 || Slot >= IndexRefCount) return;
  const auto Ref = static_cast<TIndexRef>(Slot);
  if (SupIndex(Ref) == nullptr) {
    if (Key.IsEmpty() && !SlotFileExists(Ref)) return;
    AddIndex(TDBIndexProc(), Ref, false);
  }
  if (TKVSupIndexRef* Index = SupIndex(Ref)) Index->RemoteUpdateIdxEntry(ObjectNo, Key);
}

// Whether slot ARef has an index file beside the prime index (TDbSupIndexSet).
bool TKVMultiUserDBObjectFile::SlotFileExists(TIndexRef ARef) {
  if (!FTheFile || FPrimeIndex.FileName().IsEmpty()) return false;
  return FSupIndexSet.SlotFileExists(ARef, FPrimeIndex.FileName());
}

// Ends the holds of index files kept for ASession's locking reads (nullptr: every hold).
void TKVMultiUserDBObjectFile::ReleaseSupIndexHolds(Platform::TObject* ASession) {
  for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexSet.Slots()) {
    if (Index && (ASession == nullptr || Index->RemoteHolder() == ASession)) {
      Index->ReleaseRemoteHold(ASession);
    }
  }
}

// Ends the holds that have not been used for 10 seconds, logging each.
void TKVMultiUserDBObjectFile::ReleaseIdleSupIndexHolds() {
  const Platform::TDateTime IdleBefore = Platform::Now() - RemoteIndexHoldIdleDays;
  for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexSet.Slots()) {
    if (!Index || !Index->RemoteHeld()) continue;
    Index->ReleaseIdleRemoteHold(IdleBefore);
    if (!Index->RemoteHeld()) {
      LogAMessage("Index hold released after 10 s unused::" + Index->IndexExtention());
    }
  }
}

// ---- One index ------------------------------------------------------------------------------

void TKVSupIndexRef::RemoteOpen() {
  if (FRemoteLock || !HasFileName()) return;
  const Platform::UnicodeString Name = ToPlatformName(FSupFileName);
  if (!Platform::FileExists(Name)) {
    LogMessage("TKVSupIndexRef Create idx" +
               AnsiString(std::to_string(static_cast<int>(FIndexRef)).c_str()) +
               " Now=" + DayMonthTimeText(Platform::Now()));
    if (HoldsList()) SaveToFile(nullptr);
    if (!Platform::FileExists(Name)) return;
  }
  FRemoteLock = OpenExclusive();
  FRemoteLockOwner = nullptr;
  FRemoteLockUsed = Platform::Now();
}

AnsiString TKVSupIndexRef::RemoteRead(std::int32_t Date, bool Lock, Platform::TObject* ASession) {
  static_cast<void>(Date);  // the caller compares it
  const bool OthersHold = FRemoteLock && FRemoteLockOwner != ASession;
  if (!OthersHold) RemoteOpen();
  if (FRemoteLock) FRemoteLock->Seek(0, Platform::soBeginning);
  // Without a hold (every try failed) the index reads its file by itself.
  LoadFromFile(FRemoteLock.get());
  const AnsiString Answer = FDb->PackSupIndexList(this, true, Lock);
  if (!OthersHold) {
    if (Lock && FRemoteLock) {
      FRemoteLockOwner = ASession;
      FRemoteLockUsed = Platform::Now();
    } else {
      ReleaseRemoteHold(nullptr);
    }
  }
  return Answer;
}

AnsiString TKVSupIndexRef::RemoteUpdate(const TKVSupIndexKeyList* List, std::int32_t Date,
                                        bool Force, Platform::TObject* ASession) {
  const bool OthersHold = FRemoteLock && FRemoteLockOwner != ASession;
  try {
    if (!FRemoteLock) RemoteOpen();
    // Read and written apart, the file could take another process's write in between, which
    // the client's list would then wipe out: an update that cannot hold the file is refused.
    if (!FRemoteLock && Platform::FileExists(ToPlatformName(FSupFileName))) {
      throw Keepsake::EInvalidPersistentFileAction("Cannot Lock Index File " +
                                                   FSupFileName.ToStdString());
    }
    if (FRemoteLock) FRemoteLock->Seek(0, Platform::soBeginning);
    LoadFromFile(FRemoteLock.get());
    if (Force) Date = FLastFileDate;
    // The answer carries the date the client's list was based on.
    const AnsiString Answer = FDb->PackSupIndexList(this, false, false);
    if (Date == FLastFileDate) {
      std::shared_ptr<TKVSupIndexKeyList> Fresh =
          List != nullptr ? List->Clone() : std::make_shared<TKVSupIndexKeyList>();
      std::shared_ptr<TKVSupIndexKeyList> Previous;
      {
        const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
        Previous = std::exchange(FCurrentList, std::move(Fresh));
        FLoadFailed = false;
        ForgetListCopies();
      }
      try {
        if (FRemoteLock) {
          WriteThroughHold();
        } else {
          SaveToFile(nullptr);
        }
      } catch (...) {
        // A list that was not written (too long for a file, a failed write) must not pass for
        // the file's: every later read would answer it, every later key would try to write it.
        ReplaceList(std::move(Previous));
        FLastFileStamp.reset();
        throw;
      }
      FIndexLastChanged = Platform::Now();
    } else {
      const AnsiString Server = WireDateText(FLastFileDate);
      const AnsiString Client = WireDateText(Date);
      AnsiString Line = "Index File Out of date " + IndexExtention() + "::";
      if (Server.IsEmpty() || Client.IsEmpty()) {
        Line = Line + AnsiString(std::to_string(FLastFileDate).c_str()) + "<Lfdate<>Cdate>" +
               AnsiString(std::to_string(Date).c_str());
      } else {
        Line = Line + Server + "<LastFile<>Client>" + Client;
      }
      if (List != nullptr) {
        Line = Line + "Count::" + AnsiString(std::to_string(List->GetCount()).c_str());
        if (List->GetCount() > 0) Line = Line + "No One::" + PeerLogText(List->Key(0));
      }
      LogMessage(Line);
    }
    if (!OthersHold) ReleaseRemoteHold(nullptr);
    return Answer;
  } catch (...) {
    if (!OthersHold) ReleaseRemoteHold(nullptr);
    throw;
  }
}

void TKVSupIndexRef::WriteThroughHold() { SaveThroughHold(FRemoteLock); }

void TKVSupIndexRef::DeleteThroughRemoteHold(std::int32_t ObjectNo) {
  // The hold is an open of this process: another open of the file waits out every try and
  // fails, which would leave the deleted object's entries behind and report the delete as
  // failed. The removal goes through the hold, as a key of a "Put" does, and the new date
  // refuses the holder's update based on the list from before it.
  try {
    FRemoteLock->Seek(0, Platform::soBeginning);
    LoadFromFile(FRemoteLock.get());
    int Position = -1;
    {
      const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
      TKVSupIndexKeyList& List = OwnList();
      Position = PositionOf(List, ObjectNo);
      if (Position >= 0) DeleteEntry(List, Position);
    }
    if (Position < 0) return;
    if (FLastLocalIndx >= Position) --FLastLocalIndx;
    FIndexLastChanged = Platform::Now();
    WriteThroughHold();
  } catch (const std::exception& E) {
    FLastFileStamp.reset();
    throw Keepsake::EInvalidPersistentFileAction(std::string("Index File Delete Failure ::") +
                                                 E.what());
  }
}

void TKVSupIndexRef::RemoteUpdateIdxEntry(std::int32_t ObjectNo, const AnsiString& Key) {
  const bool Bulk = FDb != nullptr && FDb->BulkUpdateInProgress();
  int Position = -1;
  try {
    if (!ListLoaded()) LoadFromFile(nullptr);
  } catch (...) {
    // Read again below, under the hold on the file.
  }
  if (Key.IsEmpty() && ListLoaded()) {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    Position = PositionOf(OwnList(), ObjectNo);
  }

  std::unique_ptr<Platform::TFileStream> Own;
  Platform::TFileStamp OwnStamp;
  try {
    // A removal (an empty key) is decided on the list read under the hold as any change,
    // unless the list in memory holds every key filed for the object: when the save just made
    // replaced this server's own last version of it (see TKVSupIndexRef::UpdateIndex).
    const bool OwnVersionReplaced = FDb != nullptr && FDb->LastSaveReplacedOwn(ObjectNo);
    if ((!Key.IsEmpty() || Position >= 0 || !OwnVersionReplaced) && !Bulk) {
      if (FRemoteLock) {
        // A client holds the file for its update: the change goes through that hold.
        FRemoteLock->Seek(0, Platform::soBeginning);
        LoadFromFile(FRemoteLock.get());
      } else {
        if (!HasFileName()) throw Platform::Exception("RemoteUpdateIdxEntry called while remote");
        // A first key puts the file in place empty and then holds it, as a local save does.
        if (!Key.IsEmpty()) CreateEmptyFileIfAbsent();
        if (Platform::FileExists(ToPlatformName(FSupFileName))) {
          Own = OpenExclusive(&OwnStamp);
          // A list read without the hold and written after it would drop whatever another
          // process wrote in between: the change is refused instead.
          if (!Own) {
            throw Keepsake::EInvalidPersistentFileAction("Cannot Lock Index File " +
                                                         FSupFileName.ToStdString());
          }
        }
        LoadFromFile(Own.get(), Own ? &OwnStamp : nullptr);
      }
    }
    bool Full = false;
    bool Changed = false;
    {
      const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
      Changed = PutEntry(OwnList(), Key, ObjectNo, !Bulk, Full);
    }
    if (Full) {
      throw Platform::Exception(FullIndexText().ToStdString() + " :: key of object " +
                                std::to_string(ObjectNo) + " not filed");
    }
    if (Changed) {
      FIndexLastChanged = Platform::Now();
      if (Bulk) {
        FBulkChanged.insert(ObjectNo);
      } else if (FRemoteLock) {
        WriteThroughHold();
      } else if (Own) {
        SaveThroughHold(Own, &OwnStamp);
      } else {
        SaveToFile(nullptr);
      }
    }
  } catch (const std::exception& E) {
    LogMessage("RemoteUpdateIdxEntry::" + PeerLogText(AnsiString(E.what())));
  }
}

void TKVSupIndexRef::ReleaseRemoteHold(Platform::TObject* ASession) {
  if (!FRemoteLock || (ASession != nullptr && FRemoteLockOwner != ASession)) return;
  FRemoteLock.reset();
  FRemoteLockOwner = nullptr;
}

void TKVSupIndexRef::ReleaseIdleRemoteHold(Platform::TDateTime IdleBefore) {
  if (FRemoteLock && FRemoteLockUsed < IdleBefore) ReleaseRemoteHold(nullptr);
}

}  // namespace Sharevault
