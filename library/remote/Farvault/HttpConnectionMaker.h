#pragma once
// How a remote database comes by an HTTP connection without this unit linking the HTTP
// transport: the transport's unit registers its maker at start-up
// (KVHTTPConnection::HttpStartUp), and the remote database asks for it here when it wants the
// HTTP road.
//
// The maker is set once at start-up, before any database is opened, and only read afterwards:
// any thread may then make connections. MakeHttpConnection raises what the maker raises, and
// "No HTTP transport in this program" when none was registered.

#include <functional>
#include <memory>

#include "Farvault/TBaseRemoteConnection.h"

namespace Farvault {

using THttpConnectionMaker = std::function<std::unique_ptr<TBaseRemoteConnection>(
    const AnsiString& AServerName, const AnsiString& AdbFileName, TConnectionOwner* ADataBase)>;

// Registers (or, with an empty maker, forgets) the HTTP transport.
void SetHttpConnectionMaker(THttpConnectionMaker AMaker);
bool HttpConnectionAvailable();
std::unique_ptr<TBaseRemoteConnection> MakeHttpConnection(const AnsiString& AServerName,
                                                          const AnsiString& AdbFileName,
                                                          TConnectionOwner* ADataBase);

// Whether a connection is the HTTP transport's (THTTPConnection); False for none.
bool IsHttpConnection(const TBaseRemoteConnection* AConnection);

// Whether a remote database takes the HTTP road: asked for, or a server text with "://".
bool WantsHttpConnection(bool AUseHttp, const AnsiString& AServerName);

}  // namespace Farvault
