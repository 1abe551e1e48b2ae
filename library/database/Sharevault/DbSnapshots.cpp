// Snapshots and backups of a local database: copies taken beside the running database.
//
// Both are copied under this process's register lock (the exclusive open of the lock file),
// its own or a running bulk update's. New objects and new blocks are only ever appended
// under that lock, so while it is held neither the prime index nor the data file grows. The
// prime index is copied first: every record of the copy then points inside the data file
// copied after it. The lock file itself can only be read through the stream that holds it.
//
// Names, for the data file D ("Stock.VDB"):
//   snapshot  "SNP" + yyyymmdd + "_" + hhnnss + "_" + D, and the same name with ".VIL" (lock
//             file) and ".VIP" (prime index, ".VIX")
//   backup    <database folder>/BackUp/"BU-DB_" + the file's own name, for every file

#include <string>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/ReplacingRename.h"
#include "Platform/WriteWholeFile.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// The folder of the snapshot taken before an encryption switch (spelt as the files have it).
constexpr const char* SnapBeforeEncryptionFolder = "SnapBeforeEncrption";
constexpr const char* SnapMaskStamp = "SNP????????_??????_";

std::string TwoDigits(unsigned V) { return (V < 10 ? "0" : "") + std::to_string(V); }

// "SNP" + yyyymmdd + "_" + hhnnss + "_".
AnsiString SnapPrefix(Platform::TDateTime When) {
  std::uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
  Platform::DecodeDate(When, Year, Month, Day);
  Platform::DecodeTime(When, Hour, Min, Sec, MSec);
  std::string Out = "SNP" + std::to_string(Year) + TwoDigits(Month) + TwoDigits(Day) + "_" +
                    TwoDigits(Hour) + TwoDigits(Min) + TwoDigits(Sec) + "_";
  return AnsiString(std::string_view(Out));
}

AnsiString WithExt(const AnsiString& Name, const char16_t* Ext) {
  return FromPlatformName(Platform::ChangeFileExt(ToPlatformName(Name), Ext));
}

AnsiString FilePart(const AnsiString& Name) {
  return FromPlatformName(Platform::ExtractFileName(ToPlatformName(Name)));
}

AnsiString FolderPart(const AnsiString& Name) {
  return FromPlatformName(Platform::ExtractFilePath(ToPlatformName(Name)));
}

bool IsRelativeToCurrent(const AnsiString& Path) {
  const std::string_view P = Path.View();
  for (std::string_view Start : {"./", ".\\", "../", "..\\"}) {
    if (P.substr(0, Start.size()) == Start) return true;
  }
  return false;
}

// Copies Source to Target, refusing to overwrite it.
void CopyNoOverwrite(const AnsiString& Source, const AnsiString& Target) {
  if (!Platform::CopyFile(ToPlatformName(Source), ToPlatformName(Target), true)) {
    throw EInvalidPersistentFileAction("Backup Copy Failed " + Target.ToStdString() +
                                       "::" + WindowsErrorString(0).ToStdString());
  }
}

// Writes the bytes of the held lock file to Target.
void WriteHeldLockFile(Platform::TStream& Held, const AnsiString& Target, bool FailIfExists) {
  const AnsiString Bytes = StreamAsString(&Held);
  if (!Platform::WriteWholeFile(ToPlatformName(Target), Bytes.View().data(), Bytes.Length(),
                                FailIfExists)) {
    throw EInvalidPersistentFileAction("Backup Copy Failed " + Target.ToStdString() +
                                       "::" + WindowsErrorString(0).ToStdString());
  }
}

}  // namespace

// The register lock's stream for a copy: the running bulk update's, or Own, taken here.
Platform::TStream* TKVMultiUserDBObjectFile::HoldRegisterLockForCopy(
    std::unique_ptr<Platform::TStream>& Own) {
  if (BulkUpdateInProgress()) return FRegisterLock.BulkLockStream().get();
  if (!LoadRegisterList(Own, true) || !Own) {
    Own.reset();
    FRegisterLock.SetHeld(false);
    throw EInvalidPersistentFileAction("Unable to Lock file");
  }
  return Own.get();
}

void TKVMultiUserDBObjectFile::ReleaseRegisterLockForCopy(std::unique_ptr<Platform::TStream>& Own) {
  if (!Own) return;
  // The ordinary end of a register lock (the unchanged list written back), so that whatever
  // else the lock's holder keeps is ended with it too.
  try {
    BuildNewLockFile(Own);
  } catch (const std::exception& E) {
    Own.reset();
    FRegisterLock.SetHeld(false);
    LogAMessage("Copy::Register lock release::" + AnsiString(E.what()));
  }
}

// Copies the data file, the lock file and the prime index under this process's register
// lock (taken here, or the hold of a running bulk update), prime index first, so that no
// record of the copy points past the copied data file. Names "SNP" + yyyymmdd_hhnnss_ +
// the data file's name, with ".VIL" and ".VIP" beside it, in APath (".\x" and "./x" are
// taken inside the database folder; empty: ASnapName's folder), or ASnapName's file name
// when one is given; ASnapName receives the full name. Copies never overwrite and are
// dated to the snapshot's start. Empty on success, else "Snap Shot Error::" + message.
// Remote: with ASnapName given, GetARemoteSnapShotOfDb (a failure raises "Error
// MakeSnapShotOfDb:" + text); without, the server snapshots into APath of its own folder and
// ASnapName receives "Server::" + its answer. Answers "Server::" + ASnapName.
AnsiString TKVMultiUserDBObjectFile::MakeSnapShotOfDb(const AnsiString& APath,
                                                      AnsiString& ASnapName) {
  if (FRemoteFile) {
    // A name given: a fresh snapshot of the server's database fetched into local files.
    // Without one the server keeps its snapshot, in that folder of its own.
    AnsiString Error;
    if (!ASnapName.IsEmpty()) {
      Error = GetARemoteSnapShotOfDb(APath, ASnapName);
    } else {
      ASnapName = "Server::" + DispatchTransaction(SimpleRemoteAction("MakeSnapShotOfDb^" + APath));
    }
    if (!Error.IsEmpty())
      throw EInvalidPersistentFileAction("Error MakeSnapShotOfDb:" + Error.ToStdString());
    return "Server::" + ASnapName;
  }
  const Platform::TDateTime Start = Platform::Now();
  AnsiString Result;
  std::unique_ptr<Platform::TStream> OwnLock;
  try {
    const AnsiString Source = WithExt(FileName(), u".VDB");
    AnsiString Folder = APath;
    if (!Folder.IsEmpty() && IsRelativeToCurrent(Folder)) {
      Folder = RelativePathBuild(FolderPart(Source), Folder);
    }
    if (Folder.IsEmpty()) Folder = FolderPart(ASnapName);
    if (!Folder.IsEmpty() && !Platform::DirectoryExists(ToPlatformName(Folder)) &&
        !Platform::ForceDirectories(ToPlatformName(Folder))) {
      throw EInvalidPersistentFileAction("Unable to create folder " + Folder.ToStdString());
    }
    const AnsiString Name =
        ASnapName.IsEmpty() ? SnapPrefix(Start) + FilePart(Source) : FilePart(ASnapName);
    ASnapName = FromPlatformName(
        Platform::ExpandFileName(ToPlatformName(ConcatToFullFileName(Folder, Name))));
    LogAMessage("ASnapName::" + ASnapName);

    Platform::TStream* Held = HoldRegisterLockForCopy(OwnLock);
    const AnsiString IndexCopy = WithExt(ASnapName, u".VIP");
    const AnsiString LockCopy = WithExt(ASnapName, u".VIL");
    CopyNoOverwrite(FPrimeIndex.FileName(), IndexCopy);
    CopyNoOverwrite(Source, ASnapName);
    WriteHeldLockFile(*Held, LockCopy, true);
    for (const AnsiString& Copy : {IndexCopy, ASnapName, LockCopy}) ChangeFileDate(Copy, Start);
  } catch (const std::exception& E) {
    Result = "Snap Shot Error::" + AnsiString(E.what());
  }
  ReleaseRegisterLockForCopy(OwnLock);
  return Result;
}

// Deletes every snapshot of this database in APath (empty: "SnapBeforeEncrption" of the
// database folder). Empty on success, else "Snap Shot Delete Error::" + message. Remote:
// the server's answer for APath of its own folder.
AnsiString TKVMultiUserDBObjectFile::DeleteSnapShotFiles(const AnsiString& APath) {
  if (FRemoteFile) return DispatchTransaction(SimpleRemoteAction("DeleteSnapShotFiles^" + APath));
  try {
    const AnsiString DataName = WithExt(FileName(), u".VDB");
    AnsiString Folder = APath;
    if (Folder.IsEmpty()) {
      Folder = ConcatToFullFileName(FolderPart(DataName), SnapBeforeEncryptionFolder);
    } else if (!Platform::DirectoryExists(ToPlatformName(Folder))) {
      throw EInvalidPersistentFileAction(Folder.ToStdString() + " Directory does not exist");
    }
    const AnsiString Mask = ConcatToFullFileName(Folder, SnapMaskStamp + FilePart(DataName));
    const Platform::UnicodeString Dir = ToPlatformName(FolderPart(Mask));
    for (const char16_t* Ext : {u".VDB", u".VIL", u".VIP"}) {
      for (const Platform::TFileEntry& Entry :
           Platform::FindFiles(Platform::ChangeFileExt(ToPlatformName(Mask), Ext))) {
        if (!Platform::DeleteFile(Dir + Entry.Name)) {
          throw EInvalidPersistentFileAction("Unable to Delete " +
                                             Platform::UnicodeToUtf8(Dir + Entry.Name));
        }
      }
    }
  } catch (const std::exception& E) {
    return "Snap Shot Delete Error::" + AnsiString(E.what());
  }
  return {};
}

// Copies every existing file of the database (at least two must exist) into "BackUp" of
// the database folder as "BU-DB_" + its name, under the register lock as snapshots are:
// each goes to a temporary name first and then replaces the old copy in one rename. A
// failed copy is logged and left out of the list, and its old copy stays. The list of the
// copies made, owned by the database.
const std::vector<AnsiString>& TKVMultiUserDBObjectFile::PackAllBackupFiles() {
  std::vector<AnsiString>& Copies = FEmailSender.BackupCopies();
  Copies.clear();
  Keepsake::TStrmArrayOfStrings Names;
  AllFileNames(Names);
  std::vector<AnsiString> Existing;
  for (const AnsiString& Name : Names) {
    if (!Name.IsEmpty() && Platform::FileExists(ToPlatformName(Name))) Existing.push_back(Name);
  }
  // A data file alone cannot be opened again: no copy is worth sending.
  if (Existing.size() < 2) return Copies;

  const AnsiString Folder = ConcatToFullFileName(FolderPart(Existing.front()), "BackUp");
  if (!Platform::ForceDirectories(ToPlatformName(Folder))) {
    LogAMessage("Backup Copy Failed::Unable to create folder " + Folder);
    return Copies;
  }
  auto Same = [](const AnsiString& A, const AnsiString& B) { return A.View() == B.View(); };
  std::vector<bool> Copied(Existing.size(), false);
  std::unique_ptr<Platform::TStream> OwnLock;
  try {
    Platform::TStream* Held = HoldRegisterLockForCopy(OwnLock);
    // The prime index first (see the top of this file), then the others in their order.
    std::vector<std::size_t> Order;
    for (std::size_t I = 0; I < Existing.size(); ++I) {
      if (Same(Existing[I], FPrimeIndex.FileName()))
        Order.insert(Order.begin(), I);
      else
        Order.push_back(I);
    }
    for (std::size_t I : Order) {
      const AnsiString& Name = Existing[I];
      const AnsiString Target = ConcatToFullFileName(Folder, "BU-DB_" + FilePart(Name));
      // Our own temporary copy, replaced into place only once whole: a failed copy leaves
      // the last good backup as it was.
      const AnsiString Temporary = ConcatToFullFileName(Folder, "~BU-DB_" + FilePart(Name));
      try {
        if (Same(Name, FFileObjectLockName)) {
          WriteHeldLockFile(*Held, Temporary, false);
        } else {
          Platform::DeleteFile(ToPlatformName(Temporary));
          if (!Platform::CopyFile(ToPlatformName(Name), ToPlatformName(Temporary), false)) {
            throw EInvalidPersistentFileAction("Backup Copy Failed " + Target.ToStdString() +
                                               "::" + WindowsErrorString(0).ToStdString());
          }
        }
        if (!Platform::ReplaceFileByRename(ToPlatformName(Temporary), ToPlatformName(Target))) {
          const AnsiString Error = WindowsErrorString(0);
          Platform::DeleteFile(ToPlatformName(Temporary));
          throw EInvalidPersistentFileAction("Backup Copy Failed " + Target.ToStdString() +
                                             "::" + Error.ToStdString());
        }
        Copied[I] = true;
      } catch (const std::exception& E) {
        LogAMessage(AnsiString(E.what()));
      }
    }
  } catch (const std::exception& E) {
    LogAMessage("Backup Copy Failed::" + AnsiString(E.what()));
  }
  ReleaseRegisterLockForCopy(OwnLock);
  for (std::size_t I = 0; I < Existing.size(); ++I) {
    if (Copied[I]) {
      Copies.push_back(ConcatToFullFileName(Folder, "BU-DB_" + FilePart(Existing[I])));
    }
  }
  return Copies;
}

}  // namespace Sharevault
