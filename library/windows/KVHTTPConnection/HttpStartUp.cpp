/*
 * Installs and removes the maker through which the remote database gets its HTTP connections.
 */
#include "KVHTTPConnection/HttpStartUp.h"

#include "Farvault/HttpConnectionMaker.h"
#include "KVHTTPConnection/THTTPConnection.h"

namespace KVHTTPConnection {

void HttpStartUp() {
  // The defaults are copied at each call, so changing them affects later connections only.
  Farvault::SetHttpConnectionMaker([](const AnsiString& AServerName, const AnsiString& AdbFileName,
                                      TConnectionOwner* ADataBase) {
    return std::unique_ptr<Farvault::TBaseRemoteConnection>(std::make_unique<THTTPConnection>(
        AServerName, AdbFileName, ADataBase, DefaultHTTPConnectionSettings()));
  });
}

void HttpShutDown() { Farvault::SetHttpConnectionMaker({}); }

}  // namespace KVHTTPConnection
