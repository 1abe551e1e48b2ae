#pragma once
// Shared counters of the load harness: objects that several processes increment at once
// (clients of the server over TCP or through its HTTP gateway, and local processes on the
// served files), each increment made on a fresh read of its counter and counted only when the
// database confirms the save (SaveToDb answers True). A save the database refuses, because the
// counter was written or is held by another since it was read, is no increment. So once every
// run is done each counter must hold exactly the increments confirmed for it: a counter below
// that sum lost an update two saves based on one read both had confirmed.
//
//   counter:  a load record of owner "counter", serial k, holding its count in Version (its
//             payload follows the count, so increments move it between block sizes)
//   tally:    a run's outcome, one text line per counter it worked on:
//             "NUMBER CONFIRMED TRIES" in decimal
//
// Threads: one, the database's. RunCounters never throws for what the database does: a fault
// (a counter that does not read, a failure other than a refusal) becomes a line of its result
// and ends the run.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Relayload {

inline const char* const CounterOwner = "counter";

// Makes Count counters at 0 through Db; their object numbers. Raises what the database raises,
// and Platform::Exception when a save is refused.
std::vector<std::int32_t> MakeCounters(Sharevault::TKVMultiUserDBObjectFile& Db,
                                       std::int32_t Count);

struct TCounterTally {
  std::int32_t Number = 0;
  std::int32_t Confirmed = 0;  // saves the database confirmed
  std::int32_t Tries = 0;      // saves tried
};

struct TCounterRunResult {
  std::vector<std::string> Faults;
  std::vector<TCounterTally> Tallies;  // one per counter, in the order the run was given them
  std::int32_t Confirmed() const;
  std::int32_t Tries() const;
  // The tally's text: one line per counter.
  std::string TallyText() const;
};

// Tries increments: try i reads counter Numbers[i % size] afresh and saves it one up.
TCounterRunResult RunCounters(Sharevault::TKVMultiUserDBObjectFile& Db,
                              const std::vector<std::int32_t>& Numbers, std::int32_t Tries);

// A tally written by TallyText, read back; raises Platform::Exception for a file that does not
// open or a line that does not read.
std::vector<TCounterTally> ReadTally(const std::string& File);

struct TCounterCheckReport {
  struct TCounter {
    std::int32_t Number = 0;
    std::int32_t Value = -1;  // as the files hold it; -1 when it does not read
    std::int32_t Confirmed = 0;
    std::int32_t Tries = 0;
  };
  std::vector<TCounter> Counters;
  std::vector<std::string> Faults;
  bool Sound() const { return Faults.empty(); }
  // One line per counter ("counter N: value V, confirmed C of T tries"), then one per fault.
  std::string Text() const;
};

// Holds the counters on the database's files (base name, no extension), once every run is
// done, to the runs' tallies: every counter reads as a counter holding its own content, its
// value is the sum of the increments confirmed for it, and no record of the prime index still
// carries a lock id. Never throws.
TCounterCheckReport CheckCounters(const std::string& DbBase,
                                  const std::vector<std::vector<TCounterTally>>& Tallies);

}  // namespace Relayload
