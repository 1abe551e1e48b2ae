#pragma once
// The reliability harness's checker: reads the files of the harness's database (data file,
// prime index, lock file, the two supplementary indexes, the log) without opening the database
// and without taking any lock, and holds them to what the workers' journals confirmed:
//
// - every object reads as its last confirmed version, or as a version that was in flight when
//   its writer died (or whose save raised), or empty where it was deleted;
// - every prime-index record points at a sound block whose owner is its object number, and no
//   block has two records; the prime index is whole records; the data file is a run of sound
//   blocks;
// - the lock file lists each class once;
// - each supplementary index holds one entry per live object under its key, none for an empty
//   or deleted object and none for a number no journal names;
// - no record lock is left, no block is owned by an object that does not point at it, the data
//   file does not end inside a block, and the log ends with a whole line.
// After a kill the last three are notes rather than faults: a killed writer leaves its record
// locks (until another process forces them away), and may leave the block it was moving from.
//
// Threads: any. Never throws: a file that does not read is a fault in the report.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace SharevaultTesting {

struct TFileSetCheckOptions {
  bool AfterKill = false;
};

struct TFileSetReport {
  std::vector<std::string> Faults;
  std::vector<std::string> Notes;
  int Live = 0;
  int Empty = 0;
  int InFlight = 0;
  // The journalled objects with a confirmed save (and no confirmed delete after it), each
  // checked against the files: its last confirmed version or a later one must be there.
  int Confirmed = 0;
  // The stamp each journalled object was found at ("" for empty).
  std::map<std::int32_t, std::string> Found;
  // The log reports an index update that could not be made.
  bool IndexUpdatesFailed = false;
  // The live objects found at a confirmed version.
  std::set<std::int32_t> Settled;
  bool Sound() const { return Faults.empty(); }
  // Counts, then one line per fault and note.
  std::string Text() const;
};

TFileSetReport CheckSoakFileSet(const std::string& Dir, const TFileSetCheckOptions& Options);

}  // namespace SharevaultTesting
