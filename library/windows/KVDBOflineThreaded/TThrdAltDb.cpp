/*
 * Opens a second connection with the settings of a main database and runs requests through it. Of
 * copies the values out of the main database, Connect hands them to Create, and DispatchRequest
 * reports each exchange as a flag.
 */
#include "KVDBOflineThreaded/TThrdAltDb.h"

#include "KVDBOflineThreaded/EngineRoads.h"
#include "KVDBOflineThreaded/TBGTransactionData.h"
#include "KVHTTPConnection/THTTPConnection.h"

namespace KVDBOflineThreaded {

TAltDbSettings TAltDbSettings::Of(Farvault::TKVMultiUserDBRemote& AMain) {
  TAltDbSettings Settings;
  Settings.ServerDbName = AMain.ServerDbName();
  Settings.ServerName = AMain.ServerName();
  Settings.ServerPort = AMain.ServerPort();
  Settings.Http = AMain.IsHttpConnection();
  // The cast gives null when there is no connection object or it is of another kind, and the plain
  // server name set above then stays.
  if (const auto* Http =
          dynamic_cast<const KVHTTPConnection::THTTPConnection*>(AMain.ConnectionObj()))
    Settings.ServerName = Http->ServerText();
  Settings.EncryptionKey = AMain.CreatedWithKey();
  Settings.Personality = AMain.Personality();
  // Tcp keeps its defaults here, since nothing is taken for it from AMain.
  return Settings;
}

void TThrdAltDb::Connect(const TAltDbSettings& ASettings) {
  // Stored before the connection exists, the personality goes with the first handshake.
  if (!ASettings.Personality.IsEmpty()) SetPersonality(ASettings.Personality);
  Create(ASettings.ServerDbName, Sharevault::DbOpenReadWrite, ASettings.EncryptionKey,
         ASettings.ServerName, ASettings.ServerPort, ASettings.Http, ASettings.Tcp);
}

bool TThrdAltDb::Logon(const AnsiString& /*AUser*/, const AnsiString& /*APassword*/) {
  return true;
}

bool TThrdAltDb::OfflineCopyOfFileFromServer(const AnsiString& AServerFileName,
                                             const AnsiString& ALocalFileName) {
  return CopyServerFileToNewLocalFile(*this, AServerFileName, ALocalFileName);
}

bool TThrdAltDb::DispatchRequest(TBGTransactionData& ARequest) {
  try {
    ARequest.ResponseData = DispatchTransaction(ARequest.TrnData);
    return true;
  } catch (const std::exception&) {
    // Emptied so that a request used before does not keep an older answer beside the False.
    ARequest.ResponseData = AnsiString();
    return false;
  }
}

}  // namespace KVDBOflineThreaded
