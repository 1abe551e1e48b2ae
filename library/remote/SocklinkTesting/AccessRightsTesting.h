#pragma once
// The access rights the scripted server's handshake reads: a file beside a program path in a
// test's scratch folder.

#include "Platform/ProgramPath.h"
#include "PlatformTesting/TempDir.h"

namespace SocklinkTesting {

// The personality the access rights admit to the database "clients.vdb", and the file.
inline const char* const TestPersonality = "TESTCLIENT01";
inline const char* const TestDbFileName = "/data/clients.vdb";
inline const char* const RefusedPersonality = "OTHERCLIENT1";

// Puts an access rights file into Dir and makes Dir's "relayhost" the program path, so that
// the server side of the handshake reads it: [AUTHORIZE] TESTCLIENT01 and OTHERCLIENT1 (known
// but refused) and 127.0.0.1 (a personality that is an address), the database CLIENTS, which
// admits TESTCLIENT01 only.
inline void WriteAccessRights(const PlatformTesting::TTempDir& Dir) {
  Platform::SetProgramPath(Platform::Utf8ToUnicode(Dir.File("relayhost")));
  PlatformTesting::WriteFileBytes(Dir.File("relayhost.vsa"),
                                  "[AUTHORIZE]\n"
                                  "TESTCLIENT01=\n"
                                  "OTHERCLIENT1=\n"
                                  "127.0.0.1=\n"
                                  "[DATABASES]\n"
                                  "CLIENTS=\n"
                                  "[CLIENTS]\n"
                                  "TESTCLIENT01=\n");
}

// Restores the program path.
inline void RemoveAccessRights() { Platform::SetProgramPath({}); }

}  // namespace SocklinkTesting
