#pragma once
// The journals of the reliability harness and what they let a checker expect of a database.
//
// Each soak worker appends one line per step to its own journal file ("<writer>.jnl" in the
// database's folder), flushed to the system before it goes on, so that a worker killed at any
// moment leaves every line it wrote:
//
//   B <no> <stamp> <prev> <length> <hash> <key1> <key2>   a save of object <no> begins: the
//                                     version <stamp>, made from <prev> ("-": a new object),
//                                     whose stream has this length and SoakHash (hex)
//   S <no> <stamp>                    the save returned True: the version is confirmed
//   F <no> <stamp>                    the save returned False (refused): it must never show
//   E <no> <stamp> <text>             the save raised: the version may or may not show
//   X <no> <prev>                     a delete of object <no> (now at <prev>) begins
//   D <no>                            the delete returned True
//   G <no>                            the delete returned False
//   R <no>                            the delete raised: the object may or may not be gone
//   # <text>                          a note (the step the worker is at)
//   steps <n>                         the worker's file steps (see Platform/KillPoint.h)
//
// A save inside a bulk update is confirmed only once the bulk update has ended. A begun step
// without its ending line was in flight when the worker died: it may or may not show. Keys and
// stamps never hold blanks.
//
// Threads: one thread per object. Never throws on a damaged journal: a line that does not
// read is skipped (the last line of a killed worker may be cut short).

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SharevaultTesting {

class TSoakJournalWriter {
 public:
  explicit TSoakJournalWriter(const std::string& FileName);
  // Writes one line and hands it to the system at once.
  void Line(const std::string& Text);

 private:
  std::ofstream FOut;
};

struct TSoakVersion {
  enum TState { Open, Confirmed, Refused, Uncertain };
  std::string Stamp;
  std::string Prev;
  std::uint64_t Length = 0;
  std::uint64_t Hash = 0;
  std::string Key1;
  std::string Key2;
  TState State = Open;
};

// What one object may look like now.
struct TSoakExpectation {
  std::int32_t No = 0;
  // The versions it may hold (none: it must be empty or deleted).
  std::vector<const TSoakVersion*> Accepted;
  bool MayBeEmpty = false;  // never stored, or deleted, or a delete in flight
  bool MustBeEmpty = false;
  // The version a confirmed step left last (nullptr: none).
  const TSoakVersion* Head = nullptr;
};

class TSoakHistory {
 public:
  // Reads every "*.jnl" file of Dir.
  explicit TSoakHistory(const std::string& Dir);

  // Every object number a journal names, in number order.
  std::vector<std::int32_t> Objects() const;
  TSoakExpectation Expect(std::int32_t No) const;
  // A version of No by stamp; nullptr when no journal names it.
  const TSoakVersion* Version(std::int32_t No, const std::string& Stamp) const;
  // Contradictions inside the journals themselves: two confirmed saves made from one version
  // (a lost update), a confirmed save made from a refused or unknown version.
  const std::vector<std::string>& Faults() const { return FFaults; }
  // Steps left in flight by killed workers, and the sum of the "steps" lines.
  int InFlight() const { return FInFlight; }
  std::uint64_t Steps() const { return FSteps; }

 private:
  struct TObject {
    std::map<std::string, TSoakVersion> Versions;
    bool DeleteConfirmed = false;
    bool DeleteUncertain = false;
  };
  void ReadJournal(const std::string& FileName);
  void CheckObject(std::int32_t No, const TObject& Object);

  std::map<std::int32_t, TObject> FObjects;
  std::vector<std::string> FFaults;
  int FInFlight = 0;
  std::uint64_t FSteps = 0;
};

}  // namespace SharevaultTesting
