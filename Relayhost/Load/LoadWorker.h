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
// touched, so no save of the run may be refused, unless the run is patient: beside another's
// bulk update a save may be refused (the register lock is the bulk update's), and a patient run
// saves again after a pause, as an application would, for up to a minute.
//
// With BulkEvery above 0 the steps run in bulk updates of that many steps each, the database
// holding the register lock from the first step of each to its last.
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
  std::int32_t Saves = 0;    // confirmed saves, new and updates
  std::int32_t Reads = 0;    // confirmed read-backs
  std::int32_t Retries = 0;  // refused saves made again (patient runs)
};

struct TLoadOptions {
  std::int32_t BulkEvery = 0;
  bool Patient = false;
};

TLoadRunResult RunLoad(Sharevault::TKVMultiUserDBObjectFile& Db, const std::string& Owner,
                       std::int32_t Count, const TLoadOptions& Options = {});

}  // namespace Relayload
