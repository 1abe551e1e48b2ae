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
// Every name a client sends goes through the one confinement rule of TDbServedFiles.

#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// A client's log line is cut here: the log is for reading, not for storing a client's data.
constexpr std::size_t LongestClientLogLine = 1000;

}  // namespace

// The folder of the data file, with its trailing "/".
AnsiString TKVMultiUserDBObjectFile::DatabaseFolder() const {
  return ServedFiles().DatabaseFolder();
}

// The same rule for one name; raises ARefusal.
AnsiString TKVMultiUserDBObjectFile::ConfinedServerFileName(const AnsiString& AName,
                                                            const AnsiString& ARefusal) {
  return ServedFiles().ConfinedName(AName, ARefusal);
}

// The full name of a command's argument (the text after its first "^"), confined to the
// database folder: empty without "^"; the database folder itself for an empty argument. A
// relative name may hold none of ":", "\\\\", "..", ">\\" and "/" ("\" separates its
// folders); every name, once each link in it is followed (for a file not there yet, in its
// folder), must lie below the database folder, itself so resolved, compared exactly. Raises
// "Illegal Command File Name ::" + command, and says nothing of what lies outside the folder.
AnsiString TKVMultiUserDBObjectFile::DecodeSafeFileTransferPath(const AnsiString& ACommand) {
  return ServedFiles().CommandFileName(ACommand);
}

// A file's whole content (at most 30000050 bytes) / its size in decimal. Raise name + " Does
// Not Exist" when it is missing; refused on a remote database.
AnsiString TKVMultiUserDBObjectFile::PackAServerFile(const AnsiString& AName) {
  if (FRemoteFile) throw EInvalidPersistentFileAction("PackAServerFile cannot be remote");
  return TDbServedFiles::PackFile(AName);
}

AnsiString TKVMultiUserDBObjectFile::PackAServerFileSize(const AnsiString& AName) {
  if (FRemoteFile) throw EInvalidPersistentFileAction("PackAServerFileSize cannot be remote");
  return TDbServedFiles::PackFileSize(AName);
}

// A transfer copy of a file in "TempSnapShots" of the database folder, named
// "Tmp~FileTransfer~" + yyyymmdd_hhnnss_ + a 4-digit counter + "Snap.tmp" and created only
// under a name no other copy has; copies older than 0.2 day are purged first. Its name
// relative to the database folder ("TempSnapShots\" + name), or "PackFileSnapShotName::" +
// the failure.
AnsiString TKVMultiUserDBObjectFile::PackFileSnapShotName(const AnsiString& AName) {
  if (FRemoteFile) throw EInvalidPersistentFileAction("PackFileSnapShotName cannot be remote");
  return ServedFiles().MakeTransferCopy(AName);
}

// Deletes a file: its name when deleted, else empty. Raises "PackDeleteSnapShot::" + failure.
AnsiString TKVMultiUserDBObjectFile::PackDeleteSnapShot(const AnsiString& AName) {
  if (FRemoteFile) throw EInvalidPersistentFileAction("PackDeleteSnapShot cannot be remote");
  return TDbServedFiles::DeleteCopy(AName);
}

// "FtB" (its layout in DbTxnActions.cpp): up to the count asked (1 .. 1 MiB) of a file of the
// database folder from the offset (0 .. its size). Raises "Not enough data", "Corrupted
// data", "Illegal File::" + name outside the folder (whether or not such a file exists),
// "Illegal File Block::" + name for a count or offset out of bounds, "No File::" + name.
AnsiString TKVMultiUserDBObjectFile::ServeFileTransferBlock(const AnsiString& ABody) {
  return ServedFiles().ServeBlock(ABody);
}

// A client's command ("Smp") performed on this, the server's database; the reply text. The
// commands and their replies are listed in DbSimpleActions.cpp. A refused command raises
// (EInvalidPersistentFileAction): "No Code For Action::" + command for an unknown one,
// "Illegal Command File Name ::" + command for a name outside the database folder.
AnsiString TKVMultiUserDBObjectFile::DoSimpleRemoteAction(const AnsiString& ACommand) {
  const std::string_view Command = ACommand.View();
  const auto Is = [&](std::string_view Word) { return Command.starts_with(Word); };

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
    if (!ServedFiles().IsDeletableCopy(Name)) {
      throw EInvalidPersistentFileAction("Illegal Command File Name ::" + ACommand.ToStdString());
    }
    return PackDeleteSnapShot(Name);
  }
  throw EInvalidPersistentFileAction("No Code For Action::" + ACommand.ToStdString());
}

}  // namespace Sharevault
