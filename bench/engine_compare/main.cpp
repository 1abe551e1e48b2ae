// engine_compare: the same per-object work on the engine, SQLite and LMDB in one run, with the
// floor below them, printing µs per operation, operations per second, the engine's ratio to
// SQLite and the engine's system calls per operation. See bench/README.md.
//
//   engine_compare [--objects N] [--size BYTES] [--runs R] [--seed S] [--processes P]
//                  [--stores a,b,...] [--workloads a,b,...] [--folder DIR] [--no-verify]

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchStore.h"
#include "Report.h"
#include "Workloads.h"

namespace EngineCompare {
namespace {

// Empty pieces are dropped while order and repeats are kept: "a,,b," gives a and b, and an empty
// text gives an empty list. Spaces are not trimmed, so they count as part of the name that
// ParseOptions checks.
std::vector<std::string> SplitList(const std::string& Text) {
  std::vector<std::string> Items;
  std::stringstream In(Text);
  for (std::string Item; std::getline(In, Item, ',');) {
    if (!Item.empty()) Items.push_back(Item);
  }
  return Items;
}

void Usage(std::ostream& Out) {
  Out << "usage: engine_compare [--objects N] [--size BYTES] [--runs R] [--seed S]\n"
         "                      [--processes P] [--stores a,b,...] [--workloads a,b,...]\n"
         "                      [--folder DIR] [--no-verify]\n"
         "stores:";
  for (const std::string& S : StoreNames()) Out << " " << S;
  Out << "\nworkloads:";
  for (const std::string& W : WorkloadNames()) Out << " " << W;
  Out << "\n";
}

bool Known(const std::vector<std::string>& Names, const std::string& Name) {
  for (const std::string& N : Names) {
    if (N == Name) return true;
  }
  return false;
}

// Starts with every store and workload selected, then lets each argument overwrite its field, so
// the last of a repeated option wins and --stores or --workloads replaces the whole list. Bad
// input leaves as an exception, including those std::stoll and its kin throw for text that is no
// number or out of range; Main turns it into the usage text.
TOptions ParseOptions(int Argc, char** Argv) {
  TOptions Options;
  Options.Stores = StoreNames();
  Options.Workloads = WorkloadNames();
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    const auto Value = [&]() -> std::string {
      if (I + 1 >= Argc) throw std::invalid_argument(Arg + " needs a value");
      return Argv[++I];
    };
    if (Arg == "--objects" || Arg == "-n") {
      Options.Objects = std::stoll(Value());
    } else if (Arg == "--size") {
      Options.Size = static_cast<std::size_t>(std::stoull(Value()));
    } else if (Arg == "--runs") {
      Options.Runs = std::stoi(Value());
    } else if (Arg == "--seed") {
      Options.Seed = std::stoull(Value());
    } else if (Arg == "--processes") {
      Options.Processes = std::stoi(Value());
    } else if (Arg == "--stores") {
      Options.Stores = SplitList(Value());
    } else if (Arg == "--workloads") {
      Options.Workloads = SplitList(Value());
    } else if (Arg == "--folder") {
      Options.Folder = Value();
    } else if (Arg == "--no-verify") {
      Options.Verify = false;
    } else if (Arg == "--help" || Arg == "-h") {
      Usage(std::cout);
      std::exit(0);
    } else {
      throw std::invalid_argument("unknown argument " + Arg);
    }
  }
  // Fewer objects than processes are refused as well, 3 objects for 4 processes for instance,
  // because the multi-process workloads divide the objects among the processes.
  if (Options.Objects < 1 || Options.Size < 8 || Options.Runs < 1 || Options.Processes < 1 ||
      Options.Objects < Options.Processes) {
    throw std::invalid_argument("objects, size (at least 8), runs and processes must be positive");
  }
  // Names are checked before Main makes a folder, so a mistyped name costs no run.
  for (const std::string& S : Options.Stores) {
    if (!Known(StoreNames(), S)) throw std::invalid_argument("unknown store " + S);
  }
  for (const std::string& W : Options.Workloads) {
    if (!Known(WorkloadNames(), W)) throw std::invalid_argument("unknown workload " + W);
  }
  return Options;
}

std::string Today() {
  const std::time_t Now = std::time(nullptr);
  char Text[64];
  std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M UTC", std::gmtime(&Now));
  return Text;
}

// Returns 2 for unusable arguments, 1 when a chain failed and 0 when every chain completed.
int Main(int Argc, char** Argv) {
  TOptions Options;
  try {
    Options = ParseOptions(Argc, Argv);
  } catch (const std::exception& E) {
    std::cerr << "engine_compare: " << E.what() << "\n";
    Usage(std::cerr);
    return 2;
  }
  namespace fs = std::filesystem;
  // Decides whether Root is deleted at the end: a temporary folder is, one given with --folder
  // stays. The random number keeps the folders of separate runs apart.
  const bool OwnFolder = Options.Folder.empty();
  fs::path Root = OwnFolder ? fs::temp_directory_path() /
                                  ("engine_compare-" + std::to_string(std::random_device()()))
                            : fs::path(Options.Folder);
  fs::create_directories(Root);

  std::cout << "engine_compare: " << Options.Objects << " objects of " << Options.Size
            << " bytes, seed " << Options.Seed << ", " << Options.Runs << " run(s), "
            << Options.Processes << " processes in the multi-process workloads\n"
            << "date " << Today() << ", " << std::thread::hardware_concurrency() << " CPUs, SQLite "
            << SqliteVersion() << ", " << LmdbVersion() << ", folder " << Root.string() << "\n";
  // Holds one entry per completed workload for each store. After a failure the lists can differ in
  // length, so a position in a list is not a run number.
  TRunMeasures Measures;
  std::vector<TFailure> Failures;
  // A failed workload ends its store's chain in that run; the other stores and runs go on.
  for (int Run = 1; Run <= Options.Runs; ++Run) {
    for (const std::string& Store : Options.Stores) {
      const fs::path Folder = Root / (Store + "-" + std::to_string(Run));
      // Leftovers of an interrupted run may lie here when --folder is reused, and RunChain needs
      // an empty folder.
      fs::remove_all(Folder);
      fs::create_directories(Folder);
      const auto Start = std::chrono::steady_clock::now();
      const TChainResult Result = RunChain(Store, Folder.string(), Options);
      // What completed before a failure is kept too.
      for (const auto& [Workload, M] : Result.Measures) Measures[Store][Workload].push_back(M);
      // Removing each store at once keeps the disk space needed to one chain's stores; this time
      // counts in the seconds printed below, not in the measures.
      fs::remove_all(Folder);
      std::cout << "run " << Run << " " << Store
                << (Result.Failure.empty() ? " done in " : " failed after ")
                << std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count()
                << " s" << std::endl;
      if (!Result.Failure.empty()) {
        Failures.push_back({Run, Store, Result.FailedWorkload, Result.Failure});
        std::cerr << "engine_compare: run " << Run << ", " << Store << ", " << Result.FailedWorkload
                  << ": " << Result.Failure << std::endl;
      }
    }
  }
  PrintReport(std::cout, Options, Measures, Failures);
  if (OwnFolder) fs::remove_all(Root);
  return Failures.empty() ? 0 : 1;
}

}  // namespace
}  // namespace EngineCompare

int main(int Argc, char** Argv) { return EngineCompare::Main(Argc, Argv); }
