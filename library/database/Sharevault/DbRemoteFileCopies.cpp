// A remote database's copies of its server's files: the part TDbServerFileCopies makes them
// over the road this database hands it for each call.

#include "Sharevault/TDbServerFileCopies.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

// Builds a fresh copier for one call. The lambdas capture this database by pointer, so the
// returned object must not outlive it; the forwarding methods below use it as a temporary that
// ends with their statement.
TDbServerFileCopies TKVMultiUserDBObjectFile::ServerFileCopies() {
  TDbServerFileCopies::TRoad Road;
  // Read once, while the road is being built, as is OfflineObj() below; the lambdas instead ask
  // the database each time the copier calls them.
  Road.Remote = FRemoteFile;
  Road.Dispatch = [this](const AnsiString& TxnText) { return DispatchTransaction(TxnText); };
  Road.Log = [this](const AnsiString& Line) { LogAMessage(Line); };
  Road.ServerDbName = [this] { return ServerDbName(); };
  Road.Offline = OfflineObj();
  // Passed as a question rather than a value, so a bulk update that starts or ends after the road
  // is built still shows in the answer.
  Road.BulkUpdate = [this] { return BulkUpdateInProgress(); };
  return TDbServerFileCopies(std::move(Road));
}

std::int64_t TKVMultiUserDBObjectFile::GetSizeOfRemoteFile(const AnsiString& AName) {
  return ServerFileCopies().SizeOf(AName);
}

bool TKVMultiUserDBObjectFile::CopyLargeServerFileToStream(Platform::TStream* AStream,
                                                           const AnsiString& AName) {
  // AStream is handed on as a raw pointer with no null check here, as in the two streaming methods
  // below.
  return ServerFileCopies().CopyInBlocks(AStream, AName);
}

bool TKVMultiUserDBObjectFile::StreamACopyOfFileFromServer(const AnsiString& ARemoteName,
                                                           const AnsiString& ALocalName,
                                                           Platform::TStream* AStream) {
  return ServerFileCopies().Copy(ARemoteName, ALocalName, AStream);
}

bool TKVMultiUserDBObjectFile::StreamACopyOfFileFromServerAndDelete(const AnsiString& ARemoteName,
                                                                    const AnsiString& ALocalName,
                                                                    Platform::TStream* AStream) {
  return ServerFileCopies().CopyAndDelete(ARemoteName, ALocalName, AStream);
}

bool TKVMultiUserDBObjectFile::StreamACopyACopyOfServerFileWithSnapShot(
    const AnsiString& ARemoteName, const AnsiString& ALocalName, bool ADelete) {
  return ServerFileCopies().CopyTransferCopy(ARemoteName, ALocalName, ADelete);
}

bool TKVMultiUserDBObjectFile::MakeALocalCopyOfFileFromServer(const AnsiString& ARemoteName,
                                                              const AnsiString& ALocalName) {
  return ServerFileCopies().MakeLocalCopy(ARemoteName, ALocalName);
}

AnsiString TKVMultiUserDBObjectFile::GetARemoteSnapShotOfDb(const AnsiString& APath,
                                                            AnsiString& ASnapName) {
  // ASnapName goes on by non-const reference, so FetchSnapshot works on the caller's own variable
  // and can change it.
  return ServerFileCopies().FetchSnapshot(APath, ASnapName);
}

}  // namespace Sharevault
