#pragma once
// TDbServedFiles: the server's side of a served database's files. A server hands its clients
// files of the database's folder: whole, by size, in blocks ("FtB"), and as transfer copies
// made for one client; every name a client sends goes through one confinement rule first. The
// served database builds this part over its data file's name for each request: the folder it
// serves is all the state the server's side of the files has.
//
// Confinement: a relative name is tested for forbidden text first and only then has its "\"
// read as "/"; the name is resolved with every link followed and must then lie below the
// database folder, itself resolved, compared exactly. Containment is decided before existence,
// so that a refusal tells a client nothing about files outside the folder.
//
// Threads: any; the part holds nothing but the name. Raises
// Keepsake::EInvalidPersistentFileAction where the texts say so.

#include "Bytewell/AnsiString.h"

namespace Sharevault {

using Bytewell::AnsiString;

class TDbServedFiles {
 public:
  // The folders a client may delete files in: transfer copies, and the snapshots a remote
  // snapshot fetches.
  static constexpr const char* TransferFolderName = "TempSnapShots";
  static constexpr const char* RemoteSnapFolderName = "TempSnpFiles";

  explicit TDbServedFiles(const AnsiString& DataFileName) : FDataFileName(DataFileName) {}

  // The folder of the data file, with its trailing "/".
  AnsiString DatabaseFolder() const;
  // The full name of AName confined to the database folder (see above); the folder itself
  // for an empty name. Raises ARefusal for a name outside it.
  AnsiString ConfinedName(const AnsiString& AName, const AnsiString& ARefusal) const;
  // The same rule for a command's argument (the text after its first "^"): empty without
  // "^". Raises "Illegal Command File Name ::" + command.
  AnsiString CommandFileName(const AnsiString& ACommand) const;
  // A file's whole content (at most 30000050 bytes) / its size in decimal. Raise name + " Does
  // Not Exist" when it is missing.
  static AnsiString PackFile(const AnsiString& AName);
  static AnsiString PackFileSize(const AnsiString& AName);
  // A transfer copy of a file in TransferFolderName of the database folder, named
  // "Tmp~FileTransfer~" + yyyymmdd_hhnnss_ + a 4-digit counter + "Snap.tmp" and created only
  // under a name no other copy has; copies older than 0.2 day are purged first. Its name
  // relative to the database folder (TransferFolderName + "\" + name), or
  // "PackFileSnapShotName::" + the failure.
  AnsiString MakeTransferCopy(const AnsiString& AName) const;
  // Deletes a file: its name when deleted, else empty. Raises "PackDeleteSnapShot::" + failure.
  static AnsiString DeleteCopy(const AnsiString& AName);
  // Whether the full name AName lies in one of the folders a client may delete files in.
  bool IsDeletableCopy(const AnsiString& AName) const;
  // "FtB" (its layout in DbTxnActions.cpp): up to the count asked (1 .. 1 MiB) of a file of the
  // database folder from the offset (0 .. its size). Raises "Not enough data", "Corrupted
  // data", "Illegal File::" + name outside the folder (whether or not such a file exists),
  // "Illegal File Block::" + name for a count or offset out of bounds, "No File::" + name.
  AnsiString ServeBlock(const AnsiString& ABody) const;

 private:
  AnsiString FDataFileName;
};

}  // namespace Sharevault
