#pragma once
// One process of the load harness: on an open database (remote through relayhost, or local on
// the served files) it makes Count new objects of its own, updates earlier ones and reads each
// save back through the database.
//
//   step i (0 .. Count-1):  object i saved new at version 0, read back;
//                           then, from step 1 on, object i/2 saved again one version up, read
//                           back;
//   at the end:             every object of its own read back once more.
//
// A read back reloads the object from the server's (or the local) files and must find exactly
// what was saved: the owner, serial, version and payload. Objects of other processes are never
// touched, so no save of the run may be refused.
//
// Threads: one, the database's. Never throws for what the database does: every refusal,
// mismatch and exception becomes a line of the result, and the run stops at the first.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Relayload {

// The version object Serial holds at the end of a run of Count steps.
std::int32_t FinalVersion(std::int32_t Serial, std::int32_t Count);

struct TLoadRunResult {
  std::vector<std::string> Faults;
  std::int32_t Saves = 0;  // confirmed saves, new and updates
  std::int32_t Reads = 0;  // confirmed read-backs
};

TLoadRunResult RunLoad(Sharevault::TKVMultiUserDBObjectFile& Db, const std::string& Owner,
                       std::int32_t Count);

}  // namespace Relayload
