// The server's side of object transactions: what an executor calls on its own, local database
// to read, store and end a bulk update for a remote client.
//
// A client's stream arrives as it will lie in the data file (scrambled already when the
// database is encrypted) and leaves the same way: the server never scrambles or unscrambles
// for a client. A client's save is refused when the record has been written since the client
// read it, which the client's serial form tells: its last-write time against the file's. The
// save asks the same of the record once it holds it, as a local process's save does: requests
// of other sessions and other processes may write the record between a first look and the
// hold, and a save stamps a last-write time that differs from every one it replaced.

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

// What a server's executor calls on its own, local database for a client's request.
// The object's stored bytes exactly as they lie in the data file (still scrambled when the
// database is encrypted), the record re-read first; empty for nullptr or an empty record.
AnsiString TKVMultiUserDBObjectFile::PopRemoteStringAsStream(TKVIndexObject* ThisIndex) {
  if (ThisIndex == nullptr) return {};
  UpdateIndexRecord(ThisIndex);
  const RObjRef& Record = ThisIndex->CurrentIndexRecord();
  if (Record.FileOffset <= 0 || Record.Status == EmptyRecordStatus) return {};
  Platform::TMemoryStream Strm;
  PopStream(Strm, ThisIndex, false);
  if (Strm.Size() <= 0) return {};
  return AnsiString(std::string_view(reinterpret_cast<const char*>(Strm.Memory()),
                                     static_cast<std::size_t>(Strm.Size())));
}

// Stores a client's stream (already scrambled when the database is encrypted). The caller
// has applied the client's serial form to ThisIndex (ExtractSerialData), so the old record
// is the client's and the current one the disk's. Raises "Data Record Changed" when the
// client's record had data and the file's was written since the client read it, asked again
// under the record's hold as a local save asks it (the record then stays as the other
// writer left it); a record the client holds locked is taken over with this database's id
// for the write.
bool TKVMultiUserDBObjectFile::PutRemoteStringAsStream(const AnsiString& StreamText,
                                                       TKVIndexObject* ThisIndex,
                                                       std::uint32_t ClientLockId) {
  if (ThisIndex == nullptr) return false;
  // Copies: the lock steps below replace the index object's records.
  const RObjRef Client = ThisIndex->OldIndexRecord();
  const RObjRef OnDisk = ThisIndex->CurrentIndexRecord();
  const bool Read = Client.FileOffset > 0;  // the client read the record and saves on it
  if (Read && Client.LastWrite != OnDisk.LastWrite) {
    throw EInvalidPersistentFileAction("Data Record Changed");
  }
  // The client's own lock becomes this database's for the write, whose end unlocks it; any
  // other holder keeps its lock and the write below is refused.
  if (OnDisk.LockID != 0 && OnDisk.LockID != FRegisterLock.ProcessLockId() && ClientLockId != 0 &&
      LockUnlockIndex(ThisIndex, false, ClientLockId)) {
    LockUnlockIndex(ThisIndex, true, FRegisterLock.ProcessLockId());
  }
  Platform::TMemoryStream Strm;
  if (!StreamText.IsEmpty()) Strm.WriteBuffer(StreamText.Pointer(), StreamText.Length());
  // Refused under the record's hold when the file's record was written after the client's
  // read; the record then stays as the other writer left it.
  if (!PutStream(Strm, ThisIndex, false, Read ? &Client.LastWrite : nullptr)) {
    throw EInvalidPersistentFileAction("Data Record Changed");
  }
  return true;
}

// The end of a client's bulk update: "RemoteWriteIndexFile not Bulk update" outside one;
// otherwise the bulk update ends as a local one does.
void TKVMultiUserDBObjectFile::RemoteWriteIndexFile() {
  if (!BulkUpdateInProgress()) {
    throw EInvalidPersistentFileAction("RemoteWriteIndexFile not Bulk update");
  }
  // The whole end of a bulk update, not the prime index alone: classes the client registered
  // and keys it filed during the run are held in memory until now, and dropping the lock
  // stream without writing them would lose them.
  EndBulkUpDate();
}

}  // namespace Sharevault
