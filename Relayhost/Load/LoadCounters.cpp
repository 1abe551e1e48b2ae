/*
 * Makes counters, increments them in competition with other processes, and afterwards compares the
 * files with what the runs were told. The numbers MakeCounters returns are what RunCounters works
 * through; its result goes out as TallyText, comes back through ReadTally, and CheckCounters sums
 * it over the runs. ReadCounter serves both the run and the check, so the two agree on what counts
 * as a readable counter.
 */
#include "Relayhost/Load/LoadCounters.h"

#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "Platform/Exception.h"
#include "Relayhost/Load/LoadCheck.h"
#include "Relayhost/Load/LoadRecord.h"
#include "Sharevault/TKVIndexObject.h"

namespace Relayload {

namespace {

// A save the database refused for a record another holds locked: a local process meets the
// lock id of a save in flight (a save that moves its object lets the record's range go while
// it finds a block) as a failure with this text, a client as a refused save.
bool IsRefusal(const std::string& Text) {
  // The match is on part of the message, case included. If the engine's wording changes, refusals
  // raised as exceptions turn into faults that end a run.
  return Text.find("Locked by other User") != std::string::npos;
}

// Returns null with Why filled in when the read raises, finds nothing or finds another class; on
// success Why is left alone. The cast of a null pointer is null, so one test covers the last two.
TLoadRecord* ReadCounter(Sharevault::TKVMultiUserDBObjectFile& Db, std::int32_t Number,
                         std::string& Why) {
  Sharevault::TKVMultiUserDbBaseObj* Found = nullptr;
  try {
    Found = Db.ReadFileObjectByIndex(Number);
  } catch (const std::exception& E) {
    Why = E.what();
    return nullptr;
  }
  auto* Counter = dynamic_cast<TLoadRecord*>(Found);
  if (Counter == nullptr) Why = Found != nullptr ? "another class" : "nothing";
  return Counter;
}

}  // namespace

std::vector<std::int32_t> MakeCounters(Sharevault::TKVMultiUserDBObjectFile& Db,
                                       std::int32_t Count) {
  std::vector<std::int32_t> Numbers;
  for (std::int32_t K = 0; K < Count; ++K) {
    // The unique_ptr owns the record until Held says the database does; from then on it must be
    // released, or the record would be deleted twice.
    auto Counter = std::make_unique<TLoadRecord>(nullptr, nullptr);
    Counter->Become(CounterOwner, K, 0);
    // Once the database's index object has taken the record over, it owns it, saved or not.
    const auto Held = [&] {
      return Counter->IndexObj() != nullptr && Counter->IndexObj()->GetObject() == Counter.get();
    };
    bool Saved = false;
    try {
      Saved = Db.WriteIndexedObject(Counter.get());
    } catch (...) {
      // The save can fail after the takeover, so ownership is settled before the exception goes
      // on.
      if (Held()) Counter.release();
      throw;
    }
    // Done before the check of Saved, because the throw below would otherwise destroy a record the
    // database already owns.
    if (Held()) Numbers.push_back(Counter.release()->index());
    // The size test catches a save that answered true without taking the record over: after K = 2
    // there must be 3 numbers.
    if (!Saved || Numbers.size() != static_cast<std::size_t>(K) + 1)
      throw Platform::Exception("counter " + std::to_string(K) + " was not saved");
  }
  return Numbers;
}

std::int32_t TCounterRunResult::Confirmed() const {
  std::int32_t Sum = 0;
  for (const TCounterTally& Tally : Tallies) Sum += Tally.Confirmed;
  return Sum;
}

std::int32_t TCounterRunResult::Tries() const {
  std::int32_t Sum = 0;
  for (const TCounterTally& Tally : Tallies) Sum += Tally.Tries;
  return Sum;
}

std::string TCounterRunResult::TallyText() const {
  std::string Text;
  for (const TCounterTally& Tally : Tallies)
    Text += std::to_string(Tally.Number) + " " + std::to_string(Tally.Confirmed) + " " +
            std::to_string(Tally.Tries) + "\n";
  return Text;
}

TCounterRunResult RunCounters(Sharevault::TKVMultiUserDBObjectFile& Db,
                              const std::vector<std::int32_t>& Numbers, std::int32_t Tries) {
  TCounterRunResult Result;
  // One tally per entry, at the same position, so the index computed below fits both lists.
  for (const std::int32_t Number : Numbers) Result.Tallies.push_back({Number, 0, 0});
  // The test for empty Numbers also keeps the modulo below from dividing by zero. With 3 counters
  // and 7 tries, the first gets tries 0, 3 and 6, the others two each.
  for (std::int32_t I = 0; I < Tries && !Numbers.empty(); ++I) {
    TCounterTally& Tally = Result.Tallies[static_cast<std::size_t>(I) % Numbers.size()];
    const std::string At = "counter " + std::to_string(Tally.Number);
    std::string Why;
    TLoadRecord* Counter = ReadCounter(Db, Tally.Number, Why);
    if (Counter == nullptr) {
      Result.Faults.push_back(At + " does not read: " + Why);
      break;
    }
    try {
      // The fresh read: the count and the record's stamp as the files hold them now.
      Counter->RefreshFromDb(false);
      // Tested after the refresh, so that an increment is never built on a record that is no
      // counter or whose content is damaged.
      if (Counter->Owner.ToStdString() != CounterOwner || !Counter->HoldsItsOwnContent()) {
        Result.Faults.push_back(At + " reads as " + Counter->Label());
        break;
      }
      Counter->Become(CounterOwner, Counter->Serial, Counter->Version + 1);
      // Counted before the save, so a refused or failing save is still a try, while a counter that
      // does not read is not.
      ++Tally.Tries;
      bool Saved = false;
      try {
        Saved = Counter->SaveToDb();
      } catch (const std::exception& E) {
        // A refusal comes either as false or as this exception; both leave Saved false and the run
        // goes on. Anything else is passed to the outer catch, which records it and stops.
        if (!IsRefusal(E.what())) throw;
      }
      if (Saved) ++Tally.Confirmed;
    } catch (const std::exception& E) {
      Result.Faults.push_back(At + ": " + E.what());
      break;
    }
  }
  return Result;
}

std::vector<TCounterTally> ReadTally(const std::string& File) {
  std::ifstream In(File);
  if (!In) throw Platform::Exception("tally " + File + " does not open");
  std::vector<TCounterTally> Tallies;
  std::string Line;
  while (std::getline(In, Line)) {
    // Only a truly empty line is skipped; one holding just blanks fails the parse below.
    if (Line.empty()) continue;
    std::istringstream Fields(Line);
    TCounterTally Tally;
    std::string Rest;
    // Exactly three numbers must stand on the line: "12 5 7" is taken, "12 5" and "12 5 7 x"
    // raise.
    if (!(Fields >> Tally.Number >> Tally.Confirmed >> Tally.Tries) || (Fields >> Rest))
      throw Platform::Exception("tally " + File + ": \"" + Line + "\" does not read");
    Tallies.push_back(Tally);
  }
  return Tallies;
}

std::string TCounterCheckReport::Text() const {
  std::string Text;
  for (const TCounter& Counter : Counters)
    Text += "counter " + std::to_string(Counter.Number) + ": value " +
            std::to_string(Counter.Value) + ", confirmed " + std::to_string(Counter.Confirmed) +
            " of " + std::to_string(Counter.Tries) + " tries\n";
  for (const std::string& Fault : Faults) Text += "fault: " + Fault + "\n";
  return Text;
}

TCounterCheckReport CheckCounters(const std::string& DbBase,
                                  const std::vector<std::vector<TCounterTally>>& Tallies) {
  TCounterCheckReport Report;
  std::map<std::int32_t, TCounterCheckReport::TCounter> ByNumber;
  for (const std::vector<TCounterTally>& Run : Tallies) {
    for (const TCounterTally& Tally : Run) {
      // The first sight of a number creates its entry with zero sums and Value -1. Two runs that
      // confirmed 40 and 35 on one counter add up to 75, the value it must hold.
      TCounterCheckReport::TCounter& Counter = ByNumber[Tally.Number];
      Counter.Number = Tally.Number;
      Counter.Confirmed += Tally.Confirmed;
      Counter.Tries += Tally.Tries;
    }
  }
  TLoadCheckReport Locks;
  CheckLockIds(DbBase, Locks);
  // An assignment, so it has to come before any other fault is added.
  Report.Faults = Locks.Faults;
  try {
    Sharevault::TKVMultiUserDBObjectFile Db;
    Db.Open(AnsiString(DbBase.c_str()), Sharevault::DbOpenReadOnly);
    for (auto& [Number, Counter] : ByNumber) {
      const std::string At = "counter " + std::to_string(Number);
      std::string Why;
      const TLoadRecord* Record = ReadCounter(Db, Number, Why);
      if (Record == nullptr) {
        Report.Faults.push_back(At + " does not read: " + Why);
      } else if (Record->Owner.ToStdString() != CounterOwner || !Record->HoldsItsOwnContent()) {
        Report.Faults.push_back(At + " reads as " + Record->Label());
      } else {
        Counter.Value = Record->Version;
        // A difference either way is a fault: below the sum an increment was lost, above it the
        // counter rose without a tally to account for it.
        if (Counter.Value != Counter.Confirmed)
          Report.Faults.push_back(At + " holds " + std::to_string(Counter.Value) +
                                  ", its confirmed increments " +
                                  std::to_string(Counter.Confirmed));
      }
      // Added even when faulty, then with Value still -1 if it did not read as a counter. If the
      // database does not open, the list stays empty.
      Report.Counters.push_back(Counter);
    }
  } catch (const std::exception& E) {
    Report.Faults.push_back(std::string("the database does not read: ") + E.what());
  }
  return Report;
}

}  // namespace Relayload
