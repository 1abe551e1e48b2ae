/*
 * Puts a contact store, picked by name, through a fixed run of work (load, lookups, address
 * changes, new contacts), measures each phase and checks the answers against values recomputed
 * from the contact number. RunDay builds a TDay, whose Run drives the store and gathers a
 * TDayReport, then writes that report as lines of text; ReadReport turns such a file back into a
 * TDayReport. The phases depend on their order: lookups and changes expect addresses at version 0,
 * and the closing check expects the changes and the new contacts to be in place.
 */
#include "Day.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <stdexcept>

#include <sys/resource.h>

#include "DayStore.h"
#include "Payload.h"

namespace UserDay {
namespace {

using TClock = std::chrono::steady_clock;

// At most this many wrong answers are described in the report.
constexpr std::size_t FailuresKept = 10;
// Contacts neither changed nor new that the check looks up.
constexpr std::int64_t OthersChecked = 10000;

// User plus system time of this process with all its threads; child processes are not included.
// The microsecond parts may add up to more than a second, which the division carries over: 0.7 s
// and 0.6 s give 1.3.
double CpuSeconds() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
         static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// The peak resident memory of this process so far (VmHWM), in KiB.
std::int64_t PeakKiB() {
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);) {
    // The label is six characters long; stoll skips the blanks after it and stops at the unit.
    // Without such a line the result is 0.
    if (Line.rfind("VmHWM:", 0) == 0) return std::stoll(Line.substr(6));
  }
  return 0;
}

// Adds up file lengths, not the disk blocks allocated. A missing folder throws, which Run records
// as a failure.
std::int64_t FolderBytes(const std::string& Folder) {
  std::int64_t Bytes = 0;
  for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder)) {
    if (Entry.is_regular_file()) Bytes += static_cast<std::int64_t>(Entry.file_size());
  }
  return Bytes;
}

// The contacts whose e-mail address the day changes: C / 10 distinct ones, contact
// (Step * K + Offset) mod C for change K, Step prime to C.
class TChangePlan {
 public:
  TChangePlan(std::int64_t Contacts, std::int64_t Changes, std::uint64_t Seed)
      : FContacts(Contacts), FChanges(Changes), FChanged(static_cast<std::size_t>(Contacts)) {
    // A step sharing a factor with the contacts would visit some of them twice; 1 is prime to
    // every count, so the search always ends with a usable step. With 1000 contacts, 104729 fits
    // and the step becomes 729.
    for (std::int64_t Candidate : {104729LL, 7919LL, 1299709LL, 15485863LL, 1LL}) {
      if (std::gcd(Candidate, Contacts) == 1) {
        FStep = Candidate % Contacts;
        break;
      }
    }
    // The product wraps modulo 2^64, which is harmless here. Seed 1 with 1000 contacts gives
    // offset 761, so change 0 hits contact 761 and change 1 contact (729 + 761) mod 1000 = 490.
    FOffset =
        static_cast<std::int64_t>(Seed * 2654435761ULL % static_cast<std::uint64_t>(Contacts));
    for (std::int64_t K = 0; K < Changes; ++K)
      FChanged[static_cast<std::size_t>(Contact(K))] = true;
  }
  std::int64_t Count() const { return FChanges; }
  std::int64_t Contact(std::int64_t K) const {
    // Both factors lie below the contacts, a million or so: the product fits.
    return (FStep * K + FOffset) % FContacts;
  }
  bool Changed(std::int64_t I) const {
    // The bound keeps numbers of new contacts, which start at FContacts, from reading past the
    // vector.
    return I < FContacts && FChanged[static_cast<std::size_t>(I)];
  }

 private:
  std::int64_t FContacts;
  std::int64_t FChanges;
  std::int64_t FStep = 1;
  std::int64_t FOffset = 0;
  std::vector<bool> FChanged;
};

class TDay {
 public:
  TDay(const std::string& Name, const std::string& Folder, const TDayOptions& Options)
      : FStore(MakeDayStore(Name)),
        FFolder(Folder),
        FOptions(Options),
        FPlan(Options.Contacts, ChangeCount(Options), Options.Seed) {
    FReport.CountsCalls = FStore->CountsSystemCalls();
  }

  TDayReport Run() {
    FReport.StartKiB = PeakKiB();
    // An exception ends the run at that point: the phases already finished stay in the report, the
    // interrupted one is not added, and the message alone makes RunDay return false.
    try {
      FStore->Create(FFolder);
      Timed("load", FOptions.Contacts, [&] { FStore->Load(FOptions.Contacts); });
      Timed("lookups", LookupCount(FOptions), [&] { Lookups(); });
      Timed("changes", FPlan.Count(), [&] { Changes(); });
      Timed("new", NewCount(FOptions), [&] {
        for (std::int64_t K = 0; K < NewCount(FOptions); ++K) FStore->New(FOptions.Contacts + K);
      });
      // The store is closed before its folder is measured, and Check opens it again, so the check
      // reads what survived the close. None of this is timed.
      FStore->Close();
      FReport.DiskBytes = FolderBytes(FFolder);
      Check();
    } catch (const std::exception& E) {
      FReport.Failures.push_back(E.what());
    }
    return FReport;
  }

 private:
  template <typename TWork>
  void Timed(const char* Name, std::int64_t Ops, const TWork& Work) {
    TPhase Phase;
    Phase.Name = Name;
    Phase.Ops = Ops;
    // The readings nest, with the wall clock innermost, so taking the other figures does not
    // lengthen the wall time. The peak is read after the call counts are taken, which keeps its
    // own file reading out of them.
    const auto Calls = Platform::SystemCallCounts();
    const double Cpu = CpuSeconds();
    const auto Start = TClock::now();
    Work();
    Phase.WallSeconds = std::chrono::duration<double>(TClock::now() - Start).count();
    Phase.CpuSeconds = CpuSeconds() - Cpu;
    Phase.Calls = Platform::SystemCallCounts() - Calls;
    // A high-water mark of the whole process: it never falls, so a later phase also carries the
    // peak of the earlier ones.
    Phase.PeakKiB = PeakKiB();
    FReport.Phases.push_back(Phase);
  }

  void Wrong(const std::string& What) {
    // Every wrong answer is counted, though only the first few are described.
    ++FReport.Wrong;
    if (FReport.Failures.size() < FailuresKept) FReport.Failures.push_back(What);
  }

  // Whether Found is contact I at Version; Whole: its data compared byte for byte, else by its
  // tag and size (in the timed phases).
  bool Matches(const TContact& Found, std::int64_t I, int Version, bool Whole) const {
    if (Found.Name != ContactName(I) || Found.Email != ContactEmail(I, Version)) return false;
    if (Whole) return Found.Data == ContactData(I);
    return Found.Data.size() == DataSize && EngineCompare::TagOf(Found.Data) == ContactTag(I);
  }

  void Lookups() {
    // The same seed draws the same contacts in every run, so different stores answer the same
    // questions.
    EngineCompare::TRandom Random(FOptions.Seed);
    TContact Found;
    const std::int64_t Count = LookupCount(FOptions);
    for (std::int64_t K = 0; K < Count; ++K) {
      const auto I =
          static_cast<std::int64_t>(Random.Below(static_cast<std::uint64_t>(FOptions.Contacts)));
      const bool ByEmail = K % 2 == 1;
      const std::string Key = ByEmail ? ContactEmail(I, 0) : ContactName(I);
      if (!FStore->Lookup(Key, ByEmail, Found) || !Matches(Found, I, 0, false)) {
        Wrong("lookup of " + Key + " answered " + (Found.Name.empty() ? "nothing" : Found.Name));
      }
    }
  }

  void Changes() {
    TContact Found;
    for (std::int64_t K = 0; K < FPlan.Count(); ++K) {
      const std::int64_t I = FPlan.Contact(K);
      // Found must come back as the contact was before the change, hence the comparison with
      // version 0.
      FStore->ChangeEmail(ContactEmail(I, 0), ContactEmail(I, 1), Found);
      if (!Matches(Found, I, 0, false)) {
        Wrong("change of " + ContactEmail(I, 0) + " found " +
              (Found.Name.empty() ? "nothing" : Found.Name));
      }
    }
  }

  // Looks contact I up by name and by address and compares what is found whole.
  void CheckContact(std::int64_t I, int Version) {
    TContact Found;
    for (const bool ByEmail : {false, true}) {
      const std::string Key = ByEmail ? ContactEmail(I, Version) : ContactName(I);
      // Cleared so that the answer to the name lookup cannot pass for the answer to the address
      // lookup.
      Found = TContact();
      if (!FStore->Lookup(Key, ByEmail, Found) || !Matches(Found, I, Version, true)) {
        Wrong("check of " + Key + " answered " + (Found.Name.empty() ? "nothing" : Found.Name));
      }
    }
  }

  void Check() {
    FStore->Open(FFolder);
    TContact Found;
    for (std::int64_t K = 0; K < FPlan.Count(); ++K) {
      const std::int64_t I = FPlan.Contact(K);
      CheckContact(I, 1);
      // The old address must find nothing; a hit means the store kept an outdated key.
      if (FStore->Lookup(ContactEmail(I, 0), true, Found)) {
        Wrong("stale: the old address " + ContactEmail(I, 0) + " still finds " + Found.Name);
      }
    }
    for (std::int64_t K = 0; K < NewCount(FOptions); ++K) CheckContact(FOptions.Contacts + K, 0);
    // The division rounds down, so the sample can exceed OthersChecked: 25000 contacts give a
    // stride of 2 and 12500 candidates. Below 10000 the stride is held at 1, as 0 would loop
    // forever.
    const std::int64_t Every = std::max<std::int64_t>(1, FOptions.Contacts / OthersChecked);
    for (std::int64_t I = 0; I < FOptions.Contacts; I += Every) {
      if (!FPlan.Changed(I)) CheckContact(I, 0);
    }
    FStore->Close();
  }

  std::unique_ptr<TDayStore> FStore;
  std::string FFolder;
  // A reference, so the options must outlive this object.
  const TDayOptions& FOptions;
  TChangePlan FPlan;
  TDayReport FReport;
};

}  // namespace

std::int64_t LookupCount(const TDayOptions& Options) { return Options.Contacts / 10; }
std::int64_t ChangeCount(const TDayOptions& Options) { return Options.Contacts / 10; }
std::int64_t NewCount(const TDayOptions& Options) {
  // At least one contact is new even in a small run: 500 contacts give 1, a million give 1000.
  return std::max<std::int64_t>(1, Options.Contacts / 1000);
}

bool RunDay(const std::string& Name, const std::string& Folder, const TDayOptions& Options,
            const std::string& ReportFile) {
  const TDayReport Report = TDay(Name, Folder, Options).Run();
  std::ofstream Out(ReportFile, std::ios::trunc);
  Out << "start " << Report.StartKiB << "\ndisk " << Report.DiskBytes << "\nwrong " << Report.Wrong
      << "\ncounts " << (Report.CountsCalls ? 1 : 0) << "\n";
  for (const TPhase& P : Report.Phases) {
    Out << "phase " << P.Name << " " << P.Ops << " " << P.WallSeconds << " " << P.CpuSeconds << " "
        << P.PeakKiB;
    for (std::uint64_t C : P.Calls.Calls) Out << " " << C;
    Out << "\n";
  }
  for (const std::string& F : Report.Failures) Out << "failure " << F << "\n";
  // Closing flushes the buffer, so a failed write shows in the stream's state tested next.
  Out.close();
  return Out && Report.Failures.empty() && Report.Wrong == 0;
}

TDayReport ReadReport(const std::string& ReportFile) {
  std::ifstream In(ReportFile);
  if (!In) throw std::runtime_error("no report in " + ReportFile);
  TDayReport Report;
  for (std::string Line; std::getline(In, Line);) {
    std::istringstream Words(Line);
    std::string Kind;
    Words >> Kind;
    if (Kind == "start") {
      Words >> Report.StartKiB;
    } else if (Kind == "disk") {
      Words >> Report.DiskBytes;
    } else if (Kind == "wrong") {
      Words >> Report.Wrong;
    } else if (Kind == "counts") {
      int Counts = 0;
      Words >> Counts;
      Report.CountsCalls = Counts != 0;
    } else if (Kind == "phase") {
      TPhase P;
      // Words are split at blanks, so a phase name must be a single word, and the fields must keep
      // the order RunDay writes them in.
      Words >> P.Name >> P.Ops >> P.WallSeconds >> P.CpuSeconds >> P.PeakKiB;
      for (std::uint64_t& C : P.Calls.Calls) Words >> C;
      Report.Phases.push_back(P);
    } else if (Kind == "failure") {
      std::string Rest;
      std::getline(Words, Rest);
      // Drops the blank between the word "failure" and the message.
      Report.Failures.push_back(Rest.empty() ? Rest : Rest.substr(1));
    }
  }
  return Report;
}

}  // namespace UserDay
