#include "Sharevault/DbEraseRestore.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/HeldFiles.h"
#include "Platform/TFileStream.h"
#include "Sharevault/DbFileSet.h"
#include "Sharevault/DbNames.h"

namespace Sharevault {

using Bytewell::AnsiString;
using Platform::UnicodeString;

namespace {

// The base names beside the database that a restore works under: the backup's copies before
// they are put in place, the current files while they are set aside, and the trial copy.
// Short, so that every file the engine makes under them fits a file name (DbFileSet.h).
constexpr char16_t NewCopySuffix[] = u"~New";
constexpr char16_t OldSetSuffix[] = u"~Old";
constexpr char16_t TrialSuffix[] = u"~Try";

UnicodeString WithExt(const UnicodeString& Name, const char16_t* Ext) {
  return Platform::ChangeFileExt(Name, Ext);
}

// The name under which a database file exists (any letter case), else Name as given.
UnicodeString Resolved(const UnicodeString& Name) {
  return ToPlatformName(ResolveDbFile(FromPlatformName(Name)));
}

// The base name (no extension) of a database name.
UnicodeString BaseOf(const UnicodeString& Name) { return Platform::ChangeFileExt(Name, u""); }

// The order the files of a database are deleted in: the data file last (a deletion that fails
// before leaves a database that still opens, its indexes rebuilt, never index files without
// their data), after the lock file, the prime index and, before them, the supplementary
// indexes; first the files no open of the database reads.
int DeleteRank(TDbFileRole Role) {
  switch (Role) {
    case TDbFileRole::SupIndex:
      return 1;
    case TDbFileRole::PrimeIndex:
      return 2;
    case TDbFileRole::Lock:
      return 3;
    case TDbFileRole::Data:
      return 4;
    default:
      return 0;
  }
}

std::vector<TDbFile> InDeleteOrder(std::vector<TDbFile> Files) {
  std::sort(Files.begin(), Files.end(), [](const TDbFile& A, const TDbFile& B) {
    const int RankA = DeleteRank(A.Role);
    const int RankB = DeleteRank(B.Role);
    return RankA != RankB ? RankA < RankB : A.Name < B.Name;
  });
  return Files;
}

// Deletes the files of a base name that this routine made itself (no in-use question: they are
// its own), the log of a trial open included.
void RemoveOwnSet(const UnicodeString& Base) {
  for (const TDbFile& File : InDeleteOrder(DbFilesOnDisk(Base + u".VDB"))) {
    Platform::DeleteFile(File.Name);
  }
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
  const UnicodeString DataName = Resolved(BaseOf(Full) + u".VDB");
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
  // Every file the engine keeps or leaves beside the database goes: the index files' new lists
  // and the prime indexes set aside hold its keys and records as much as the files themselves.
  bool Result = true;
  for (const TDbFile& File : InDeleteOrder(DbFilesOnDisk(Full))) {
    if (File.Role == TDbFileRole::Data) {
      if (Hold && !Platform::DeleteHeldFile(File.Name)) Result = false;
      continue;
    }
    if (!Platform::DeleteFile(File.Name) || Platform::FileExists(File.Name)) {
      Result = false;
      break;
    }
  }
  Hold.reset();
  return Result && DbFilesOnDisk(Full).empty();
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
  const std::size_t BaseLength = Platform::ExtractFileName(Base).size();
  std::vector<TDbFile> Leftovers;
  // Every file that speaks for the current database goes aside with it: a prime index set
  // aside, or a moved lock file, would otherwise stand beside the restored database as if it
  // were its own (a rebuild reads the first). Its logs stay: they tell what happened to it. A
  // file left by a killed writer is nobody's and goes once the restore stands.
  std::vector<TDbFile> ToMove;
  for (TDbFile& File : InDeleteOrder(DbFilesOnDisk(Current))) {
    if (IsLogRole(File.Role)) continue;
    if (IsLeftoverRole(File.Role)) {
      Leftovers.push_back(std::move(File));
    } else if (File.Role == TDbFileRole::Data) {
      ToMove.insert(ToMove.begin(), std::move(File));
    } else {
      ToMove.push_back(std::move(File));
    }
  }
  for (const TDbFile& File : ToMove) {
    const UnicodeString From = File.Name;
    const UnicodeString To = OldSet + Platform::ExtractFileName(From).substr(BaseLength);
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
  for (const TDbFile& File : Leftovers) Platform::DeleteFile(File.Name);

  if (!AOpenDb) return true;
  ADb = AOpenDb(FromPlatformName(Base + u".VDB"));
  return ADb != nullptr;
}

}  // namespace Sharevault
