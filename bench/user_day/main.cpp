// user_day: a user's day on the engine beside SQLite (WAL, synchronous NORMAL and OFF): a
// million contacts findable by name and by e-mail address, loaded at once, then looked up,
// their addresses changed and new ones added, every answer checked (Day.h). Each store's day
// runs in a process of its own, started afresh from this program, so that its peak memory and
// processor time are its own. Prints per phase the wall and processor time, the engine's ratio
// to SQLite OFF and its system calls, then each store's bytes on disk and peak memory. See
// bench/README.md.
//
//   user_day [--contacts N] [--seed S] [--stores a,b,...] [--folder DIR]

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Day.h"
#include "DayStore.h"
#include "TableText.h"

namespace UserDay {
namespace {

using EngineCompare::Format;
using EngineCompare::Pad;

// An index file holds at most 60 000 keys, and each key kind is spread over 17 of them: the
// contacts (with the new ones and some room for the hash's spread) must fit.
constexpr std::int64_t MostContacts = 1010000;
constexpr const char* RatioBase = "sqlite-off";

struct TOptions {
  TDayOptions Day;
  std::vector<std::string> Stores{"engine", "sqlite-normal", "sqlite-off"};
  std::string Folder;
  // Set in a store's own process: the store whose day it runs, and where it reports.
  std::string DayOf;
  std::string ReportFile;
};

std::vector<std::string> Split(const std::string& Text) {
  std::vector<std::string> Items;
  std::stringstream In(Text);
  for (std::string Item; std::getline(In, Item, ',');) {
    if (!Item.empty()) Items.push_back(Item);
  }
  return Items;
}

void Usage(std::ostream& Out) {
  Out << "usage: user_day [--contacts N] [--seed S] [--stores engine,sqlite-normal,sqlite-off]\n"
         "                [--folder DIR]\n";
}

TOptions Parse(int Argc, char** Argv) {
  TOptions Options;
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    if (Arg == "--help" || Arg == "-h") {
      Usage(std::cout);
      std::exit(0);
    }
    if (I + 1 >= Argc) throw std::invalid_argument(Arg + " needs a value");
    const std::string Value = Argv[++I];
    if (Arg == "--contacts") {
      Options.Day.Contacts = std::stoll(Value);
    } else if (Arg == "--seed") {
      Options.Day.Seed = std::stoull(Value);
    } else if (Arg == "--stores") {
      Options.Stores = Split(Value);
    } else if (Arg == "--folder") {
      Options.Folder = Value;
    } else if (Arg == "--day") {
      Options.DayOf = Value;
    } else if (Arg == "--report") {
      Options.ReportFile = Value;
    } else {
      throw std::invalid_argument("unknown option " + Arg);
    }
  }
  if (Options.Day.Contacts < 10 || Options.Day.Contacts > MostContacts) {
    throw std::invalid_argument("--contacts must lie between 10 and " +
                                std::to_string(MostContacts));
  }
  for (const std::string& Store : Options.Stores) MakeDayStore(Store);  // known?
  return Options;
}

std::string Today() {
  const std::time_t Now = std::time(nullptr);
  char Text[64];
  std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M UTC", std::gmtime(&Now));
  return Text;
}

struct TStoreRun {
  TDayReport Report;
  double WallSeconds = 0;
  std::int64_t PeakKiB = 0;  // the process's peak resident memory, from its end
  int Status = 0;            // the process's exit status; -1 when it did not exit
};

// Runs one store's day in a new process of this program and waits for it.
TStoreRun RunStore(const std::string& Store, const std::filesystem::path& Root,
                   const TOptions& Options) {
  const std::filesystem::path Folder = Root / Store;
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder);
  const std::string Report = (Root / (Store + ".report")).string();
  std::vector<std::string> Args = {"user_day",
                                   "--day",
                                   Store,
                                   "--folder",
                                   Folder.string(),
                                   "--report",
                                   Report,
                                   "--contacts",
                                   std::to_string(Options.Day.Contacts),
                                   "--seed",
                                   std::to_string(Options.Day.Seed)};
  std::vector<char*> Argv;
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  std::fflush(nullptr);
  const auto Start = std::chrono::steady_clock::now();
  const pid_t Child = fork();
  if (Child < 0) throw std::runtime_error("fork failed");
  if (Child == 0) {
    execv("/proc/self/exe", Argv.data());
    _exit(127);
  }
  int Status = 0;
  rusage Usage{};
  if (wait4(Child, &Status, 0, &Usage) != Child) throw std::runtime_error("wait failed");
  TStoreRun Run;
  Run.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  Run.PeakKiB = Usage.ru_maxrss;
  Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  try {
    Run.Report = ReadReport(Report);
  } catch (const std::exception& E) {
    Run.Report.Failures.push_back(E.what());
  }
  std::filesystem::remove_all(Folder);
  std::filesystem::remove(Report);
  return Run;
}

const TPhase* FindPhase(const TStoreRun& Run, const std::string& Name) {
  for (const TPhase& P : Run.Report.Phases) {
    if (P.Name == Name) return &P;
  }
  return nullptr;
}

void Print(const TOptions& Options, const std::map<std::string, TStoreRun>& Runs) {
  constexpr std::size_t First = 10;
  constexpr std::size_t Column = 24;
  const std::vector<std::string> Phases = {"load", "lookups", "changes", "new"};
  const auto Header = [&](const char* Title) {
    std::cout << "\n" << Title << "\n" << Pad("phase", First);
    for (const std::string& Store : Options.Stores) std::cout << Pad(Store, Column);
    std::cout << "\n";
  };
  const auto Table = [&](const char* Title, const auto& Cell) {
    Header(Title);
    for (const std::string& Name : Phases) {
      std::cout << Pad(Name, First);
      for (const std::string& Store : Options.Stores) {
        const TPhase* P = FindPhase(Runs.at(Store), Name);
        std::cout << Pad(P == nullptr || P->Ops == 0 ? "-" : Cell(*P), Column);
      }
      std::cout << "\n";
    }
  };
  Table("processor time: µs per operation (s in all)", [](const TPhase& P) {
    return Format("%.2f", P.CpuSeconds * 1e6 / P.Ops) + Format(" (%.2f)", P.CpuSeconds);
  });
  Table("wall time: µs per operation (s in all)", [](const TPhase& P) {
    return Format("%.2f", P.WallSeconds * 1e6 / P.Ops) + Format(" (%.2f)", P.WallSeconds);
  });
  Table("peak memory at the phase's end, MiB",
        [](const TPhase& P) { return Format("%.1f", static_cast<double>(P.PeakKiB) / 1024); });

  if (Runs.count("engine") != 0 && Runs.count(RatioBase) != 0) {
    std::cout << "\nengine / " << RatioBase << " (processor time; below 1: the engine is faster)\n";
    for (const std::string& Name : Phases) {
      const TPhase* Mine = FindPhase(Runs.at("engine"), Name);
      const TPhase* Base = FindPhase(Runs.at(RatioBase), Name);
      if (Mine == nullptr || Base == nullptr || Base->CpuSeconds <= 0) continue;
      std::cout << Pad(Name, First) << Format("%.2f", Mine->CpuSeconds / Base->CpuSeconds) << "\n";
    }
  }

  std::cout << "\n"
            << Pad("store", 16) << Pad("bytes on disk", 16) << Pad("peak memory", 16)
            << Pad("before open", 14) << "day's wall time\n";
  for (const std::string& Store : Options.Stores) {
    const TStoreRun& Run = Runs.at(Store);
    std::cout << Pad(Store, 16)
              << Pad(Format("%.1f MB", static_cast<double>(Run.Report.DiskBytes) / 1e6), 16)
              << Pad(Format("%.1f MiB", static_cast<double>(Run.PeakKiB) / 1024), 16)
              << Pad(Format("%.1f MiB", static_cast<double>(Run.Report.StartKiB) / 1024), 14)
              << Format("%.1f s", Run.WallSeconds) << "\n";
  }

  for (const std::string& Store : Options.Stores) {
    const TStoreRun& Run = Runs.at(Store);
    if (!Run.Report.CountsCalls) continue;
    std::cout << "\n" << Store << ": system calls per operation (platform counter)\n";
    for (const TPhase& P : Run.Report.Phases) {
      std::cout << Pad(P.Name, First) << EngineCompare::CallsPerOperation(P.Calls, P.Ops) << "\n";
    }
  }
}

int Main(int Argc, char** Argv) {
  TOptions Options;
  try {
    Options = Parse(Argc, Argv);
  } catch (const std::exception& E) {
    std::cerr << "user_day: " << E.what() << "\n";
    Usage(std::cerr);
    return 2;
  }
  if (!Options.DayOf.empty()) {
    return RunDay(Options.DayOf, Options.Folder, Options.Day, Options.ReportFile) ? 0 : 1;
  }
  namespace fs = std::filesystem;
  const bool OwnFolder = Options.Folder.empty();
  const fs::path Root =
      OwnFolder ? fs::temp_directory_path() /
                      ("user_day-" +
                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))
                : fs::path(Options.Folder);
  fs::create_directories(Root);
  std::cout << "user_day: " << Options.Day.Contacts << " contacts of about 300 bytes, "
            << LookupCount(Options.Day) << " lookups, " << ChangeCount(Options.Day)
            << " e-mail changes, " << NewCount(Options.Day) << " new contacts, seed "
            << Options.Day.Seed << "\ndate " << Today() << ", "
            << std::thread::hardware_concurrency() << " CPUs, SQLite " << sqlite3_libversion()
            << ", folder " << Root.string() << std::endl;
  std::map<std::string, TStoreRun> Runs;
  bool Failed = false;
  for (const std::string& Store : Options.Stores) {
    TStoreRun Run = RunStore(Store, Root, Options);
    const bool Good = Run.Status == 0 && Run.Report.Failures.empty() && Run.Report.Wrong == 0;
    std::cout << Store << (Good ? " done in " : " FAILED after ")
              << Format("%.1f s", Run.WallSeconds) << ", " << Run.Report.Wrong
              << " wrong or stale answers" << std::endl;
    for (const std::string& F : Run.Report.Failures) std::cout << "  " << F << "\n";
    Failed = Failed || !Good;
    Runs[Store] = std::move(Run);
  }
  Print(Options, Runs);
  if (OwnFolder) fs::remove_all(Root);
  return Failed ? 1 : 0;
}

}  // namespace
}  // namespace UserDay

int main(int Argc, char** Argv) { return UserDay::Main(Argc, Argv); }
