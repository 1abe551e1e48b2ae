#pragma once
// TDbServerFileCopies: a remote database's copies of its server's files: a file's size, the
// file itself in one reply or in blocks, transfer copies and a fresh snapshot of the server's
// database. Each step is a command ("Smp", DbSimpleActions.cpp has the server's side) or a block
// request ("FtB"), sent through the road the database hands in: the part holds nothing of the
// database but that road, and the database builds it for each call.
//
// A file of fewer than 5000001 bytes travels in one reply (the frame layer chunks it); a larger
// one in blocks of 100000 bytes, each written to the target as it arrives. A copy succeeds when
// the bytes written are the size the server gave.
//
// Threads: as its database. Raises Keepsake::EInvalidPersistentFileAction where the texts say
// so, and what the road raises.

#include <cstdint>
#include <functional>

#include "Bytewell/AnsiString.h"
#include "Platform/TStream.h"

namespace Sharevault {

using Bytewell::AnsiString;

class TOffLineSupportBase;

class TDbServerFileCopies {
 public:
  // What the database hands in.
  struct TRoad {
    // The database is remote: without, the copies answer 0 or False (a local copy excepted).
    bool Remote = false;
    // Sends a transaction text to the server and answers its reply.
    std::function<AnsiString(const AnsiString& TxnText)> Dispatch;
    // Appends a line to the database's log.
    std::function<void(const AnsiString& Line)> Log;
    // The server's name of its data file (asked only of a server that cannot give sizes).
    std::function<AnsiString()> ServerDbName;
    // The offline support, which copies into local files in the background; nullptr: none.
    TOffLineSupportBase* Offline = nullptr;
    // Whether a bulk update runs (the offline support then stands aside).
    std::function<bool()> BulkUpdate;
  };

  explicit TDbServerFileCopies(TRoad Road) : FRoad(std::move(Road)) {}

  // The size of a server file; 0 for a local database or a reply that is not a number.
  std::int64_t SizeOf(const AnsiString& AName) const;
  // Copies a server file into AStream in 100000-byte blocks; True when every byte came. False
  // for a local database, an empty name or no stream; raises "No Remote File :: " + name for
  // an empty or missing file.
  bool CopyInBlocks(Platform::TStream* AStream, const AnsiString& AName) const;
  // Copies a server file into AStream, or without one into a new local file ALocalName (the
  // offline support's background copy when the database has one and no bulk update runs). A
  // file under 5000001 bytes comes in one reply, a larger one in blocks. True when the bytes
  // written are the file's size. A local file is deleted again when the copy failed (when it
  // is empty also when the copy raised); a stream that stood at 0 is set back to 0. Raises
  // "Remote File :: " + name + ":: Does Not Exist", "No Remote File :: " + name.
  bool Copy(const AnsiString& ARemoteName, const AnsiString& ALocalName,
            Platform::TStream* AStream) const;
  // The same, then the server file is deleted (only transfer copies and remote snapshots may
  // be); True when the server confirms the deletion.
  bool CopyAndDelete(const AnsiString& ARemoteName, const AnsiString& ALocalName,
                     Platform::TStream* AStream) const;
  // Copies a transfer copy of a server file, which the server makes first; ADelete removes the
  // transfer copy afterwards. Raises "Remote Snapshot failed :: " + copy name.
  bool CopyTransferCopy(const AnsiString& ARemoteName, const AnsiString& ALocalName,
                        bool ADelete) const;
  // Copies a server file into a local file that must not exist yet (raises ALocalName + "
  // Already Exists :: already cannot overwrite" before anything is sent); on a local database
  // a plain file copy.
  bool MakeLocalCopy(const AnsiString& ARemoteName, const AnsiString& ALocalName) const;
  // A fresh snapshot of the server's database fetched into local files: APath joined with
  // ASnapName (the data file; ".VIL" and ".VIP" beside it), the server's copies deleted after.
  // ASnapName receives the local data file's name. Empty on success, else "Snap Shot Error::" +
  // message. Raises "GetARemoteSnapShotOfDb must be remote" on a local database.
  AnsiString FetchSnapshot(const AnsiString& APath, AnsiString& ASnapName) const;

 private:
  // The reply to the command ACommand ("Smp").
  AnsiString Command(const AnsiString& ACommand) const;

  TRoad FRoad;
};

}  // namespace Sharevault
