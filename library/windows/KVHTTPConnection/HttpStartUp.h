#pragma once
// The unit's start-up: registers the HTTP transport with the remote database
// (Farvault/HttpConnectionMaker.h), so that a database asked for the HTTP road, or given a
// server text with "://", connects through THTTPConnection with
// DefaultHTTPConnectionSettings(). Call it once at program start-up, before any database is
// opened; HttpShutDown forgets the transport again.

namespace KVHTTPConnection {

void HttpStartUp();
void HttpShutDown();

}  // namespace KVHTTPConnection
