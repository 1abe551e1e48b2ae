#pragma once
// The load harness's checker: run once every process of a load is done, on the database's
// files (base name, no extension). It holds the database to what the runs must have left:
//
// - every number from 1 to the count holds an object: the control object, the server's
//   session objects, or a load record (no number is empty, none of another class);
// - every load record holds its own content (LoadRecord.h) at the version its run ends with,
//   each owner's serials 0 .. Count-1 each exactly once: no two saves got the same number,
//   no save was lost, and the count of records is exact;
// - no record of the prime index (.VIX, read as bytes) still carries a lock id.
//
// Threads: one. Never throws: what cannot be read is a fault of the report.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Relayload {

struct TLoadCheckReport {
  std::vector<std::string> Faults;
  std::int32_t Objects = 0;        // the database's object count
  std::int32_t Records = 0;        // load records found
  std::int32_t ServerObjects = 0;  // the control object and the session objects
  std::int32_t IndexRecords = 0;   // records in the prime index file, the placeholder 0 aside
  std::int32_t LockedRecords = 0;  // of those, records with a lock id
  bool Sound() const { return Faults.empty(); }
  // One line of counts, then one line per fault.
  std::string Text() const;
};

// Adds a fault for every record of the prime index (DbBase + ".VIX", read as bytes) that still
// carries a lock id; sets IndexRecords and LockedRecords.
void CheckLockIds(const std::string& DbBase, TLoadCheckReport& Report);

TLoadCheckReport CheckLoad(const std::string& DbBase, const std::vector<std::string>& Owners,
                           std::int32_t Count);
// The same held to what Db, an open database on those files (a client of the server, for
// one), reads: every object the files hold must be there for it, as the files hold it.
TLoadCheckReport CheckLoadThrough(Sharevault::TKVMultiUserDBObjectFile& Db,
                                  const std::string& DbBase, const std::vector<std::string>& Owners,
                                  std::int32_t Count);

}  // namespace Relayload
