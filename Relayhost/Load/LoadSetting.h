#pragma once
// The setting of a load over relayhost, outside the tests' own: a folder with a served folder
// holding one database made by the engine, and access rights beside it (outside the served
// folder, as relayhost demands) admitting one client personality from loopback.
//
//   DIR/served/Load.VDB (and its other files)
//   DIR/load.vsa:  [AUTHORIZE] LOADCLIENT01 127.0.0.1   [DATABASES] LOAD
//                  [LOAD] LOADCLIENT01 127.0.0.1
//
// relayhost is then started with "--serve DIR/served --vsa DIR/load.vsa --tcp-port 0".
// Throws Platform::Exception (and the engine's exceptions) when the folder cannot be made.

#include <cstdint>
#include <memory>
#include <string>

#include "Farvault/TKVMultiUserDBRemote.h"

namespace Relayload {

using Bytewell::AnsiString;

inline const char* const LoadPersonality = "LOADCLIENT01";
// The name a client asks for; only the bare name counts on the server.
inline const char* const LoadDbName = "Load.VDB";

struct TLoadSetting {
  std::string Served;  // the served folder
  std::string DbBase;  // the database's base name: Served + "/Load"
  std::string Vsa;     // the access rights
};

// Makes the setting in Dir (which must exist), replacing a database left there.
TLoadSetting PrepareLoadSetting(const std::string& Dir);

// A remote database on the server at Port of 127.0.0.1, opened read-write as Personality asks
// for DbName; with Http through the server's HTTP gateway at that port (the program must have
// started the HTTP transport). Raises the connection's failures; Opened() is false when the
// server refused.
std::unique_ptr<Farvault::TKVMultiUserDBRemote> OpenLoadClient(int Port, const std::string& DbName,
                                                               const std::string& Personality,
                                                               bool Http = false);

}  // namespace Relayload
