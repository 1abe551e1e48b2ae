// Keeping one supplementary index current: an object's new key after a save, and the removal
// of a deleted object's entry. Outside a bulk update each change is made on the list just
// read from the file while the file is held open exclusively, and is written back through
// that same open before it is released, so that the read-change-write of one process never
// interleaves with another's.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/FileServices.h"
#include "Platform/RangeLockPoll.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace Sharevault {

namespace {

// The key an object is filed under when its key function raises.
const char* const BigIndexErrorKey = "BIG INDEX ERROR";

// True when the prime index on file shows that Index's object has been saved again or deleted
// since the version Index holds (its block or its write time differ). False when that cannot
// be told: a remote database, a bulk update, a record not yet on file, a prime index that does
// not open, a record whose range another open holds past the poll.
bool SupersededOnFile(TKVMultiUserDBObjectFile& Db, const TKVIndexObject* Index) {
  if (Index == nullptr || Index->index() <= 0 || Db.RemoteFile() || Db.BulkUpdateInProgress()) {
    return false;
  }
  try {
    // An open of its own: its range lock is apart from the ones the database's own open holds.
    Platform::TFileStream File(ToPlatformName(ResolveDbFile(Db.IndexFileName())),
                               Platform::fmOpenRead | Platform::fmShareDenyNone);
    const std::int64_t At = static_cast<std::int64_t>(Index->index()) * RObjRefSize;
    // Shared: a save writes the record under the exclusive form, so this read is never torn.
    Platform::TPolledRangeLock Range(File.Handle(), static_cast<std::uint64_t>(At), RObjRefSize,
                                     Platform::TRangeLockKind::Shared, EngineConfig().LockPoll);
    if (!Range.Locked()) return false;
    std::uint8_t Bytes[RObjRefSize] = {};
    File.Seek(At, Platform::soBeginning);
    if (File.Read(Bytes, RObjRefSize) != RObjRefSize) return false;
    const RObjRef OnFile = DecodeRObjRef(Bytes);
    const RObjRef& Held = Index->CurrentIndexRecord();
    return OnFile.FileOffset != Held.FileOffset || OnFile.LastWrite != Held.LastWrite;
  } catch (const std::exception&) {
    return false;
  }
}

std::int32_t ObjectNumberOf(TKVMultiUserDbBaseObj* Obj) {
  return Obj != nullptr && Obj->IndexObj() != nullptr ? Obj->IndexObj()->index() : 0;
}

}  // namespace

bool TKVSupIndexRef::UpdateIndex(TKVMultiUserDbBaseObj* Obj) {
  if (!FIndexFunction) return false;
  const bool Bulk = FDb != nullptr && FDb->BulkUpdateInProgress();
  const std::int32_t ObjectNo = ObjectNumberOf(Obj);

  AnsiString Key;
  int Position = -1;
  if (Obj != nullptr) {
    // A list that cannot be read now is read again below, under the exclusive open; it is no
    // reason to file the object under the error key.
    try {
      if (!ListUsable()) LoadFromFile(nullptr);
    } catch (...) {
    }
    if (ListUsable()) Position = CurrentList()->IndexOfInteger(ObjectNo);
    try {
      Key = FIndexFunction(Obj);
      if (Key.Length() > MaxSupIndexKeyLength) {
        Key = AnsiString(Key.View().substr(0, MaxSupIndexKeyLength));
      }
    } catch (...) {
      Key = BigIndexErrorKey;
    }
  }

  std::unique_ptr<Platform::TFileStream> Held;
  bool Changed = false;
  try {
    const bool Remote = FDb != nullptr && FDb->RemoteFile();
    if (Remote && !Bulk) {
      const TKVSupIndexKeyListSnapshot Now = CurrentList();
      const bool Same = Position >= 0 && Now->Key(Position).View() == Key.View();
      if (Key.IsEmpty() || Same) return false;
      LogMessage("Index not Inserted::" + Key + " <> " +
                 (Position >= 0 ? Now->Key(Position) : "Index not in List \"" + Key + "\""));
    }

    const bool Reload =
        Obj == nullptr || !ListUsable() || (!Bulk && (!Key.IsEmpty() || Position >= 0));
    if (Reload) {
      if (IsRemote()) {
        LogMessage("Reloading Index List");
        Platform::TMemoryStream Fetch;
        LoadFromFile(&Fetch);
      } else {
        // A key for a file not there yet: the file is put in place empty first and then held
        // like any other, so that two processes filing their first keys at once do not each
        // write a list started from nothing, the later one dropping the earlier's key.
        if (HasFileName() && !Bulk && !Key.IsEmpty()) CreateEmptyFileIfAbsent();
        if (HasFileName() && Platform::FileExists(ToPlatformName(FSupFileName))) {
          Held = OpenExclusive();
          // Busy past every try: a list read without the hold and written after it would
          // drop whatever another process wrote in between, so this update fails instead.
          if (!Held) {
            throw Keepsake::EInvalidPersistentFileAction("Cannot Lock Index File " +
                                                         FSupFileName.ToStdString());
          }
          // An update that comes late (its process was held up between the save and here)
          // must not file the key of a version that a later save or a delete has replaced
          // meanwhile: that one's own update, made or still to come under this same hold,
          // files the right key. The record is read under the hold, so no save's update can
          // slip in between.
          if (Obj != nullptr && !Bulk && FDb != nullptr &&
              SupersededOnFile(*FDb, Obj->IndexObj())) {
            Held.reset();
            return false;
          }
        }
        LoadFromFile(Held.get());
      }
      Position = Obj != nullptr ? CurrentList()->IndexOfInteger(ObjectNo) : -1;
    }

    Changed = ChangeList([&](TKVSupIndexKeyList& List) {
      // Looked up again on the list the change is made on.
      Position = Obj != nullptr ? List.IndexOfInteger(ObjectNo) : -1;
      if (!Key.IsEmpty()) {
        if (Position < 0) {
          List.AddKey(Key, ObjectNo);
          return true;
        }
        if (List.Key(Position).View() != Key.View()) {
          // Compared with case: a change of case alone is a new key.
          List.Delete(Position);
          List.AddKey(Key, ObjectNo);
          return true;
        }
      } else if (Position >= 0) {
        List.Delete(Position);
        return true;
      }
      return false;
    });
    if (Remote) Changed = Reload;
    if (Bulk && Changed && Obj != nullptr) FBulkChanged.insert(ObjectNo);

    if (!Bulk && Changed) SaveToFile(Held.get());
    Held.reset();
  } catch (const std::exception& E) {
    Held.reset();
    FIndexLastChanged = Platform::Now();
    LogMessage("UpdateIndex::" + IndexExtention() + "::" + AnsiString(E.what()));
    return false;
  }
  if (Changed) FIndexLastChanged = Platform::Now();
  return Changed;
}

void TKVSupIndexRef::DeleteReferenceFromIndex(std::int32_t ObjectNo) {
  // A server holding the file for a client's locking read could not open it again.
  if (FRemoteLock) {
    DeleteThroughRemoteHold(ObjectNo);
    return;
  }
  std::unique_ptr<Platform::TFileStream> Held;
  // A missing file is put in place empty, then held like an existing one. An existing file
  // that stays busy past every try is not read and written apart: the list written would drop
  // whatever another process wrote in between.
  const bool Created = HasFileName() && CreateEmptyFileIfAbsent();
  if (HasFileName() && Platform::FileExists(ToPlatformName(FSupFileName))) {
    Held = OpenExclusive();
    if (!Held) {
      throw Keepsake::EInvalidPersistentFileAction(
          "Index File Delete Failure ::Cannot Lock Index File " + FSupFileName.ToStdString());
    }
  }
  try {
    if (Created) LogMessage("Recreating Index from delete" + FSupFileName);
    // No file could be put in place: there is no list to read under a hold.
    if (HasFileName() && !Held) {
      throw Keepsake::EInvalidPersistentFileAction("Cannot Create Index File " +
                                                   FSupFileName.ToStdString());
    }
    if (Held) Held->Seek(0, Platform::soBeginning);
    LoadFromFile(Held.get());
  } catch (...) {
    // Opening or reading failed: the list in memory was not read under this hold, and is
    // never written.
    Held.reset();
    ChangeList([this](TKVSupIndexKeyList&) { FLoadFailed = true; });
  }

  try {
    const int Position = ChangeList([&](TKVSupIndexKeyList& List) {
      const int At = List.IndexOfInteger(ObjectNo);
      if (At >= 0) List.Delete(At);
      return At;
    });
    if (Position >= 0) {
      if (FLastLocalIndx >= Position) --FLastLocalIndx;
      FIndexLastChanged = Platform::Now();
      if (Held) Held->Seek(0, Platform::soBeginning);
      SaveToFile(Held.get());
    }
  } catch (const std::exception& E) {
    Held.reset();
    FLastFileStamp.reset();
    FLastFileDate = 0;
    throw Keepsake::EInvalidPersistentFileAction(std::string("Index File Delete Failure ::") +
                                                 E.what());
  }
  // The stamp is taken while the file is still held: taken after the close, it could be that
  // of another process's later write, and that write would then pass for read.
  if (Held && ListUsable()) {
    Remember(FileAgeOf(Platform::FileStampOf(*Held)));
  } else if (!HasFileName()) {
    FLastFileDate = -1;
  }
  Held.reset();
}

void TKVSupIndexRef::WriteBulkChanges() {
  const bool RewriteWhole = FBulkRewriteWhole;
  FBulkRewriteWhole = false;
  if (RewriteWhole || IsRemote() || !HasFileName() || !ListUsable() ||
      !Platform::FileExists(ToPlatformName(FSupFileName))) {
    FBulkChanged.clear();
    if (RewriteWhole && FRemoteLock) {
      WriteThroughHold();
    } else {
      SaveToFile(nullptr);
    }
    return;
  }
  // Other processes go on saving in place during a bulk update, and file their keys as they
  // do: the list read at the start would drop those entries if it were written back whole.
  // The bulk update's own list, kept whole: a snapshot no later change touches.
  const TKVSupIndexKeyListSnapshot Whole = CurrentList();
  std::vector<std::pair<std::int32_t, std::optional<AnsiString>>> Mine;
  for (const std::int32_t ObjectNo : FBulkChanged) {
    const int At = Whole->IndexOfInteger(ObjectNo);
    Mine.emplace_back(ObjectNo, At >= 0 ? std::optional<AnsiString>(Whole->Key(At)) : std::nullopt);
  }
  FBulkChanged.clear();

  // A server holding the file for a client's locking read cannot open it again: the changes
  // go through that hold.
  std::unique_ptr<Platform::TFileStream> Held;
  Platform::TStream* File = FRemoteLock.get();
  if (File == nullptr) {
    Held = OpenExclusive();
    if (!Held) {
      throw Keepsake::EInvalidPersistentFileAction("Cannot Lock Index File " +
                                                   FSupFileName.ToStdString());
    }
    File = Held.get();
  }
  File->Seek(0, Platform::soBeginning);
  FLastFileStamp.reset();
  try {
    LoadFromFile(File);
  } catch (const std::exception&) {
    // A file that cannot be read holds nothing to keep: the bulk update's list replaces it.
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    FCurrentList = Whole->Clone();
    FLoadFailed = false;
    Mine.clear();
  }
  ChangeList([&](TKVSupIndexKeyList& List) {
    for (const auto& [ObjectNo, Key] : Mine) {
      const int At = List.IndexOfInteger(ObjectNo);
      if (At >= 0) List.Delete(At);
      if (Key) List.AddKey(*Key, ObjectNo);
    }
  });
  if (FRemoteLock) {
    WriteThroughHold();
  } else {
    SaveToFile(Held.get());
  }
  FIndexLastChanged = Platform::Now();
}

}  // namespace Sharevault
