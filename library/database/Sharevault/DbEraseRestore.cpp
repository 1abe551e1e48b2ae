#include "Sharevault/DbEraseRestore.h"

#include <string>
#include <vector>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/HeldFiles.h"
#include "Platform/TFileStream.h"
#include "Sharevault/DbNames.h"

namespace Sharevault {

using Bytewell::AnsiString;
using Platform::UnicodeString;

namespace {

// The base names beside the database that a restore works under: the backup's copies before
// they are put in place, the current files while they are set aside, and the trial copy.
constexpr char16_t NewCopySuffix[] = u"~RestoreNew";
constexpr char16_t OldSetSuffix[] = u"~RestoreOld";
constexpr char16_t TrialSuffix[] = u"~RestoreTrial";

UnicodeString WithExt(const UnicodeString& Name, const char16_t* Ext) {
  return Platform::ChangeFileExt(Name, Ext);
}

// The name under which a database file exists (any letter case), else Name as given.
UnicodeString Resolved(const UnicodeString& Name) {
  return ToPlatformName(ResolveDbFile(FromPlatformName(Name)));
}

bool Exists(const UnicodeString& Name) { return DbFileExists(FromPlatformName(Name)); }

// The base name (no extension) of a database name.
UnicodeString BaseOf(const UnicodeString& Name) { return Platform::ChangeFileExt(Name, u""); }

// Every file extension of a database except the data file's, in the order they are moved or
// deleted: the supplementary indexes, the prime index, the lock file.
std::vector<UnicodeString> IndexAndLockExts() {
  std::vector<UnicodeString> Exts;
  for (int Slot = 0; Slot < IndexRefCount; ++Slot) {
    Exts.push_back(ToPlatformName(
        TKVMultiUserDBObjectFile::IndexExtentionClass(static_cast<TIndexRef>(Slot))));
  }
  Exts.push_back(u".VIX");
  Exts.push_back(u".VIL");
  return Exts;
}

// Deletes the files of a base name that this routine made itself (no in-use question: they are
// its own), the log of a trial open included.
void RemoveOwnSet(const UnicodeString& Base) {
  for (const UnicodeString& Ext : IndexAndLockExts()) Platform::DeleteFile(Resolved(Base + Ext));
  for (const char16_t* Ext : {u".VDB", u".log", u".vbx"})
    Platform::DeleteFile(Resolved(Base + Ext));
}

struct TMoved {
  UnicodeString From;
  UnicodeString To;
};

// Moves each moved file back where it was, last first.
void MoveBack(std::vector<TMoved>& Moved) {
  for (auto It = Moved.rbegin(); It != Moved.rend(); ++It) Platform::RenameFile(It->To, It->From);
  Moved.clear();
}

}  // namespace

bool EraseDb(const UnicodeString& AFileName, bool AConfirm) {
  if (!AConfirm) return false;
  const UnicodeString Full = Platform::ExpandFileName(AFileName);
  if (!Platform::DirectoryExists(Platform::ExtractFileDir(Full))) return false;
  const UnicodeString Base = BaseOf(Full);
  const UnicodeString DataName = Resolved(Base + u".VDB");
  // The data file first, taken to this routine alone: any other open of the database refuses
  // that, and while it is held no process can open the database.
  std::unique_ptr<Platform::TFileStream> Hold;
  if (Platform::FileExists(DataName)) {
    try {
      Hold = std::make_unique<Platform::TFileStream>(
          DataName, Platform::fmOpenRead | Platform::fmShareExclusive);
    } catch (const Platform::Exception&) {
      return false;
    }
  }
  bool Result = true;
  for (const UnicodeString& Ext : IndexAndLockExts()) {
    if (!Result) break;
    const UnicodeString Name = Resolved(Base + Ext);
    if (!Platform::FileExists(Name)) continue;
    if (!Platform::DeleteFile(Name) || Platform::FileExists(Name)) Result = false;
  }
  // The data file last, and only when every other file went: a failure before leaves a
  // database that still opens (its indexes are rebuilt), never index files without their data.
  if (Result && Hold) {
    if (!Platform::DeleteHeldFile(DataName)) Result = false;
  }
  Hold.reset();
  for (const char16_t* Ext : {u".VDB", u".VIX", u".VIL"}) {
    if (Exists(Base + Ext)) Result = false;
  }
  return Result;
}

bool RecoverFromBackup(const AnsiString& ABackupName,
                       std::unique_ptr<TKVMultiUserDBObjectFile>& ADb,
                       const TRecoverDbFunction& AOpenDb, bool AConfirm) {
  if (!AConfirm || !ADb) return false;
  const UnicodeString Current = Platform::ExpandFileName(ToPlatformName(ADb->FileName()));
  // Closed first: this caller's own open of the database must not count as another's.
  ADb.reset();

  const UnicodeString Backup = Platform::ExpandFileName(ToPlatformName(ABackupName));
  const UnicodeString BackupData = Resolved(WithExt(Backup, u".VDB"));
  const UnicodeString BackupLock = Resolved(WithExt(Backup, u".VIL"));
  if (!Platform::FileExists(BackupData) || !Platform::FileExists(BackupLock)) {
    throw Platform::Exception("Db Recovery Failed ::  Some files are missing for " +
                              ABackupName.ToStdString());
  }
  const UnicodeString Base = BaseOf(Current);
  const auto CopyPair = [&](const UnicodeString& ToBase) {
    RemoveOwnSet(ToBase);
    const bool Copied = Platform::CopyFile(BackupData, ToBase + u".VDB", true) &&
                        Platform::CopyFile(BackupLock, ToBase + u".VIL", true);
    if (!Copied) RemoveOwnSet(ToBase);
    return Copied;
  };

  if (AOpenDb) {
    // The trial open runs on a copy: an open rebuilds the prime index and may store a control
    // object, and the backup must stay as it was.
    const UnicodeString Trial = Base + TrialSuffix;
    bool Suitable = false;
    if (CopyPair(Trial)) {
      try {
        std::unique_ptr<TKVMultiUserDBObjectFile> Db = AOpenDb(FromPlatformName(Trial + u".VDB"));
        Suitable = Db != nullptr && Db->Opened();
      } catch (const std::exception&) {
        Suitable = false;
      }
    }
    RemoveOwnSet(Trial);
    if (!Suitable) {
      throw Platform::Exception("Db Recovery Failed ::  File " + ABackupName.ToStdString() +
                                " is not a suitable Recovery File");
    }
  }

  // The backup's copies stand beside the database before any current file is touched.
  const UnicodeString NewSet = Base + NewCopySuffix;
  if (!CopyPair(NewSet)) return false;

  // The current files are set aside, the data file first: the platform refuses to move a file
  // another open holds, so a database in use stops the restore here, with nothing changed.
  const UnicodeString OldSet = Base + OldSetSuffix;
  RemoveOwnSet(OldSet);
  std::vector<TMoved> Moved;
  std::vector<UnicodeString> Exts{u".VDB"};
  for (const UnicodeString& Ext : IndexAndLockExts()) Exts.push_back(Ext);
  for (const UnicodeString& Ext : Exts) {
    const UnicodeString From = Resolved(Base + Ext);
    if (!Platform::FileExists(From)) continue;
    const UnicodeString To = OldSet + Ext;
    if (!Platform::RenameFile(From, To)) {
      MoveBack(Moved);
      RemoveOwnSet(NewSet);
      throw Platform::Exception("Unable to delete current copy of Db");
    }
    Moved.push_back({From, To});
  }

  // The copies go in place; on failure the current files come back.
  std::vector<TMoved> Placed;
  for (const char16_t* Ext : {u".VDB", u".VIL"}) {
    const UnicodeString From = NewSet + Ext;
    const UnicodeString To = Base + Ext;
    if (!Platform::RenameFile(From, To)) {
      MoveBack(Placed);
      RemoveOwnSet(NewSet);
      MoveBack(Moved);
      return false;
    }
    Placed.push_back({From, To});
  }
  RemoveOwnSet(OldSet);

  if (!AOpenDb) return true;
  ADb = AOpenDb(FromPlatformName(Base + u".VDB"));
  return ADb != nullptr;
}

}  // namespace Sharevault
