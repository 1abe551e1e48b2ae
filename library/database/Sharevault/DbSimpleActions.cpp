// The server's side of a client's commands ("Smp") and of reading a block of a server file
// ("FtB"): what a server's executor runs on its own, local database.
//
// Commands (each word must open the text; the first that fits is run, in this order):
//   "MakeSnapShotOfDb"[^folder]     a snapshot into the folder (none or empty: the database
//                                   folder); the snapshot's data-file name, or the error text.
//                                   A snapshot already taken in the same second has the same
//                                   names: the second one waits a second and tries once more
//   "DeleteSnapShotFiles"[^folder]  empty, or "Snap Shot Delete Error::" + message
//   "SetEncrypted"[^Y|^N]           only inside a bulk update (the remote encryption switch,
//                                   which converts every object first); empty
//   "ForceIndexRebuild"             the prime index set aside and rebuilt at once; empty, or
//                                   "ForceIndexRebuild::" + why the rebuild failed. Refused
//                                   (raising) while another process has the database open
//   "EmailProcessStillActive"       "Y" or "N"
//   "RemoteDbLog^>>" + text         the whole command as one log line; empty
//   "RecoverRemoteFile^" + name     the file's bytes
//   "RemoteFileSize^" + name        its size in decimal
//   "RemoteFileSnapShot^" + name    the relative name of a transfer copy, or
//                                   "PackFileSnapShotName::" + message
//   "DeleteFileSnapShot^" + name    only a file of "TempSnapShots" or "TempSnpFiles": its full
//                                   name when deleted, else empty
// Anything else raises "No Code For Action::" + command.
//
// Every name a client sends, in a command or in "FtB", goes through one confinement rule
// (ConfinedServerFileName): a relative name is tested for forbidden text first and only then
// has its "\" read as "/"; the name is resolved with every link followed and must then lie below
// the database folder, itself resolved, compared exactly. Containment is decided before
// existence, so that a refusal tells a client nothing about files outside the folder.

#include <algorithm>
#include <cctype>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/TKVObjectFile.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/PositionedIO.h"
#include "Platform/RealPath.h"
#include "Platform/TFileStream.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// The folders a client may delete files in: transfer copies, and the snapshots a remote
// snapshot fetches.
constexpr std::string_view TransferFolderName = "TempSnapShots";
constexpr std::string_view RemoteSnapFolderName = "TempSnpFiles";
// 1 MiB: a block ten times the client's own, and a bound on what one request makes the server
// read into memory.
constexpr std::int64_t LargestFileBlock = 1024 * 1024;
// A client's log line is cut here: the log is for reading, not for storing a client's data.
constexpr std::size_t LongestClientLogLine = 1000;
// Copies in one second: a 4-digit counter.
constexpr int TransferNamesPerSecond = 10000;
// Transfer copies older than this (days) are left over from clients that went away.
constexpr double TransferCopyLifetime = 0.2;

bool OpensWith(std::string_view Text, std::string_view Start) {
  return Text.substr(0, Start.size()) == Start;
}

std::string AsciiLower(std::string_view Text) {
  std::string Out(Text);
  for (char& C : Out) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Out;
}

std::string PaddedNumber(unsigned Value, std::size_t Width) {
  std::string Digits = std::to_string(Value);
  if (Digits.size() < Width) Digits.insert(0, Width - Digits.size(), '0');
  return Digits;
}

// yyyymmdd_hhnnss_
std::string TransferStamp(Platform::TDateTime When) {
  std::uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
  Platform::DecodeDate(When, Year, Month, Day);
  Platform::DecodeTime(When, Hour, Min, Sec, MSec);
  return PaddedNumber(Year, 4) + PaddedNumber(Month, 2) + PaddedNumber(Day, 2) + "_" +
         PaddedNumber(Hour, 2) + PaddedNumber(Min, 2) + PaddedNumber(Sec, 2) + "_";
}

// Raises "<name> Does Not Exist" unless the server file a client named is there.
void RequireServerFile(const AnsiString& AName) {
  if (!Platform::FileExists(ToPlatformName(AName)))
    throw EInvalidPersistentFileAction(AName.ToStdString() + " Does Not Exist");
}

// The server file a client named, open to read beside other readers and writers; raises as
// RequireServerFile when it is not there.
Platform::TFileStream OpenServerFileToRead(const AnsiString& AName) {
  RequireServerFile(AName);
  return Platform::TFileStream(ToPlatformName(AName),
                               Platform::fmOpenRead | Platform::fmShareDenyNone);
}

std::int64_t LittleEndianAt(std::string_view Bytes, std::size_t At, int Width) {
  std::uint64_t Value = 0;
  for (int I = Width - 1; I >= 0; --I)
    Value = Value << 8 | static_cast<unsigned char>(Bytes[At + static_cast<std::size_t>(I)]);
  if (Width == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(Value));
  return static_cast<std::int64_t>(Value);
}

}  // namespace

AnsiString TKVMultiUserDBObjectFile::DatabaseFolder() const {
  return FromPlatformName(Platform::ExpandFileName(
      Platform::ExtractFilePath(Platform::ChangeFileExt(ToPlatformName(FileName()), u".VDB"))));
}

AnsiString TKVMultiUserDBObjectFile::ConfinedServerFileName(const AnsiString& AName,
                                                            const AnsiString& ARefusal) {
  const auto Refuse = [&]() -> AnsiString {
    throw EInvalidPersistentFileAction(ARefusal.ToStdString());
  };
  const std::string Folder = DatabaseFolder().ToStdString();
  std::string Name(AName.View());
  if (Name.empty()) return DatabaseFolder();
  if (!OpensWith(AsciiLower(Name), AsciiLower(Folder))) {
    for (std::string_view Forbidden : {":", "\\\\", "..", ">\\", "/"}) {
      if (Name.find(Forbidden) != std::string::npos) return Refuse();
    }
    std::replace(Name.begin(), Name.end(), '\\', '/');
    Name = Folder + Name;
  }
  const bool FolderName = Name.back() == '/';
  const Platform::UnicodeString Root = Platform::RealPath(Platform::Utf8ToUnicode(Folder));
  const Platform::UnicodeString Resolved =
      Platform::RealPathAllowingNew(Platform::ExpandFileName(Platform::Utf8ToUnicode(Name)));
  // Compared exactly: on this system two spellings of a name are two files.
  const Platform::UnicodeString Inside = Root + u'/';
  if (Root.empty() || Resolved.size() <= Inside.size() || !Resolved.starts_with(Inside)) {
    return Refuse();
  }
  return FromPlatformName(FolderName ? Resolved + u'/' : Resolved);
}

AnsiString TKVMultiUserDBObjectFile::DecodeSafeFileTransferPath(const AnsiString& ACommand) {
  const std::string_view Command = ACommand.View();
  const std::size_t Caret = Command.find('^');
  if (Caret == std::string_view::npos) return AnsiString();
  return ConfinedServerFileName(AnsiString(Command.substr(Caret + 1)),
                                "Illegal Command File Name ::" + ACommand);
}

AnsiString TKVMultiUserDBObjectFile::PackAServerFile(const AnsiString& AName) {
  if (FRemoteFile) throw EInvalidPersistentFileAction("PackAServerFile cannot be remote");
  Platform::TFileStream File = OpenServerFileToRead(AName);
  return StreamAsString(&File);
}

AnsiString TKVMultiUserDBObjectFile::PackAServerFileSize(const AnsiString& AName) {
  if (FRemoteFile) throw EInvalidPersistentFileAction("PackAServerFileSize cannot be remote");
  return AnsiString(std::to_string(OpenServerFileToRead(AName).Size()));
}

AnsiString TKVMultiUserDBObjectFile::PackFileSnapShotName(const AnsiString& AName) {
  if (FRemoteFile) throw EInvalidPersistentFileAction("PackFileSnapShotName cannot be remote");
  try {
    RequireServerFile(AName);
    const Platform::TDateTime Now = Platform::Now();
    const AnsiString Folder = DatabaseFolder() + AnsiString(TransferFolderName);
    if (!Platform::ForceDirectories(ToPlatformName(Folder)))
      throw EInvalidPersistentFileAction("Unable to create folder " + Folder.ToStdString());
    Keepsake::PurgeFilesOlderThan(Folder + "/Tmp~FileTransfer~*", Now - TransferCopyLifetime);
    // Each copy is created only under a name that is free (the copy opens it exclusively), so
    // that two clients asking within one second never get one copy between them.
    const std::string Prefix = "Tmp~FileTransfer~" + TransferStamp(Now);
    for (int Counter = 0; Counter < TransferNamesPerSecond; ++Counter) {
      const std::string CopyName =
          Prefix + PaddedNumber(static_cast<unsigned>(Counter), 4) + "Snap.tmp";
      const AnsiString Target = Folder + "/" + AnsiString(CopyName);
      if (Platform::FileExists(ToPlatformName(Target))) continue;
      if (!Platform::CopyFile(ToPlatformName(AName), ToPlatformName(Target), true)) {
        const AnsiString Error = WindowsErrorString(0);
        if (Platform::FileExists(ToPlatformName(Target))) continue;  // taken meanwhile
        throw EInvalidPersistentFileAction("Snap Copy Failed " + AName.ToStdString() +
                                           "::" + Error.ToStdString());
      }
      ChangeFileDate(Target, Now);
      return AnsiString(std::string(TransferFolderName) + "\\" + CopyName);
    }
    throw EInvalidPersistentFileAction("Snap Copy Failed " + AName.ToStdString() +
                                       "::No free transfer name");
  } catch (const std::exception& E) {
    return AnsiString("PackFileSnapShotName::" + std::string(E.what()));
  }
}

AnsiString TKVMultiUserDBObjectFile::PackDeleteSnapShot(const AnsiString& AName) {
  if (FRemoteFile) throw EInvalidPersistentFileAction("PackDeleteSnapShot cannot be remote");
  try {
    RequireServerFile(AName);
    return Platform::DeleteFile(ToPlatformName(AName)) ? AName : AnsiString();
  } catch (const std::exception& E) {
    throw EInvalidPersistentFileAction("PackDeleteSnapShot::" + std::string(E.what()));
  }
}

AnsiString TKVMultiUserDBObjectFile::ServeFileTransferBlock(const AnsiString& ABody) {
  const std::string_view Body = ABody.View();
  if (Body.size() <= 16) throw EInvalidPersistentFileAction("Not enough data");
  if (Body[12] != '^') throw EInvalidPersistentFileAction("Corrupted data");
  const std::int64_t Count = LittleEndianAt(Body, 0, 4);
  const std::int64_t Offset = LittleEndianAt(Body, 4, 8);
  const AnsiString Name(Body.substr(13));
  const AnsiString Full = ConfinedServerFileName(Name, "Illegal File::" + Name);
  const std::string BadBlock = "Illegal File Block::" + Name.ToStdString();
  if (Count < 1 || Count > LargestFileBlock || Offset < 0)
    throw EInvalidPersistentFileAction(BadBlock);
  if (!Platform::FileExists(ToPlatformName(Full)))
    throw EInvalidPersistentFileAction("No File::" + Name.ToStdString());
  Platform::TFileStream File(ToPlatformName(Full),
                             Platform::fmOpenRead | Platform::fmShareDenyNone);
  const std::int64_t Size = File.Size();
  if (Offset > Size) throw EInvalidPersistentFileAction(BadBlock);
  std::string Bytes(static_cast<std::size_t>(std::min(Count, Size - Offset)), '\0');
  const std::int64_t Read =
      Bytes.empty()
          ? 0
          : Platform::ReadAt(File, Offset, Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  Bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(Read, 0)));
  return AnsiString(std::string_view(Bytes));
}

AnsiString TKVMultiUserDBObjectFile::DoSimpleRemoteAction(const AnsiString& ACommand) {
  const std::string_view Command = ACommand.View();
  const auto Is = [&](std::string_view Word) { return OpensWith(Command, Word); };

  if (Is("MakeSnapShotOfDb")) {
    AnsiString Folder = DecodeSafeFileTransferPath(ACommand);
    // Never the server process's current folder.
    if (Folder.IsEmpty()) Folder = DatabaseFolder();
    AnsiString SnapName;
    AnsiString Error = MakeSnapShotOfDb(Folder, SnapName);
    if (!Error.IsEmpty()) {
      // The names carry the second: a snapshot taken in this second already has them, and
      // copies never overwrite. The next second gives names of their own.
      Platform::Delay(1000);
      SnapName = AnsiString();
      Error = MakeSnapShotOfDb(Folder, SnapName);
    }
    return Error.IsEmpty() ? SnapName : Error;
  }
  if (Is("DeleteSnapShotFiles")) {
    AnsiString Folder = DecodeSafeFileTransferPath(ACommand);
    if (Folder.IsEmpty()) Folder = DatabaseFolder();
    return DeleteSnapShotFiles(Folder);
  }
  if (Is("SetEncrypted")) {
    // The remote encryption switch converts every object inside its bulk update before it
    // sends this; the magic alone, flipped from outside one, would leave every object
    // unreadable.
    if (!BulkUpdateInProgress())
      throw EInvalidPersistentFileAction("SetEncrypted::Only inside the bulk update of a switch");
    const std::size_t At = Command.find("^Y");
    SetEncrypted(At != std::string_view::npos && At >= 10);
    return AnsiString();
  }
  if (Is("ForceIndexRebuild")) {
    ForceIndexRebuild();
    try {
      RecoverIndexs();
    } catch (const std::exception& E) {
      return AnsiString("ForceIndexRebuild::" + std::string(E.what()));
    }
    return AnsiString();
  }
  if (Is("EmailProcessStillActive")) return AnsiString(EmailProcessStillActive() ? "Y" : "N");
  if (Is("RemoteDbLog^>>")) {
    LogAMessage(AnsiString(LogSafeText(Command, LongestClientLogLine)));
    return AnsiString();
  }
  if (Is("RecoverRemoteFile^")) return PackAServerFile(DecodeSafeFileTransferPath(ACommand));
  if (Is("RemoteFileSize^")) return PackAServerFileSize(DecodeSafeFileTransferPath(ACommand));
  if (Is("RemoteFileSnapShot^")) return PackFileSnapShotName(DecodeSafeFileTransferPath(ACommand));
  if (Is("DeleteFileSnapShot^")) {
    const AnsiString Name = DecodeSafeFileTransferPath(ACommand);
    // A client may delete only the copies made for it, never a file of the database.
    const std::string Root =
        Platform::UnicodeToUtf8(Platform::RealPath(ToPlatformName(DatabaseFolder())));
    const std::string_view Full = Name.View();
    if (!OpensWith(Full, Root + "/" + std::string(TransferFolderName) + "/") &&
        !OpensWith(Full, Root + "/" + std::string(RemoteSnapFolderName) + "/")) {
      throw EInvalidPersistentFileAction("Illegal Command File Name ::" + ACommand.ToStdString());
    }
    return PackDeleteSnapShot(Name);
  }
  throw EInvalidPersistentFileAction("No Code For Action::" + ACommand.ToStdString());
}

}  // namespace Sharevault
