/*
 * Runs the workloads on one store as a chain, each working on the objects that the earlier ones
 * left. RunNew creates the store and fills FContent, the record of every object's number, tag and
 * size; later workloads reopen the store, change it and bring FContent up to date. The workloads
 * that save call Verify afterwards, which rebuilds each payload from FContent and compares it with
 * what the store returns. Payloads are made before the clock starts, and opening, closing and
 * checking stay outside the measured span. RunChain catches the first failure and returns the
 * measures kept until then.
 */
#include "Workloads.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <stdexcept>

#include "BenchStore.h"
#include "Payload.h"
#include "PlatformTesting/ChildProcess.h"

namespace EngineCompare {
namespace {

using Clock = std::chrono::steady_clock;

// Workload numbers in the tags of the objects they save.
enum TWorkloadTag {
  // Each saving workload has its own number, so content left over from an earlier workload differs
  // from what Verify expects and a lost save shows up.
  NewTag = 1,
  UpdateTag = 2,
  GrowTag = 3,
  ProcTag = 4,
  ProcNewTag = 5,
  FirstNewTag = 6
};

double SecondsSince(Clock::time_point Start) {
  return std::chrono::duration<double>(Clock::now() - Start).count();
}

bool Selected(const TOptions& Options, const std::string& Name) {
  return std::find(Options.Workloads.begin(), Options.Workloads.end(), Name) !=
         Options.Workloads.end();
}

// What one store holds, as the chain saved it: object i has number Numbers[i], tag Tags[i]
// and size Sizes[i].
struct TContent {
  // The three vectors are indexed together, so whoever appends to one must append to the others.
  std::vector<std::int64_t> Numbers;
  std::vector<std::uint64_t> Tags;
  std::vector<std::size_t> Sizes;
};

// Carries the state of one chain over one store. Its methods depend on the order in Run: RunNew
// comes first because the others open with Create false and read FContent. It keeps a reference to
// the options, which must outlive it.
class TChain {
 public:
  TChain(const std::string& Store, const std::string& Folder, const TOptions& Options)
      : FStore(Store), FOptions(Options) {
    FPlace.Folder = Folder;
    FPlace.SmallPayload = Options.Size;
    // The grow workload doubles the payload, so this is the largest size a store has to make room
    // for.
    FPlace.MaxPayload = Options.Size * 2;
  }

  const std::map<std::string, TMeasure>& Measures() const { return FMeasures; }
  // The workload running, or the last one run.
  const std::string& Running() const { return FRunning; }

  std::map<std::string, TMeasure> Run() {
    // Every workload but the first needs objects to work on.
    const bool Any = std::any_of(WorkloadNames().begin() + 1, WorkloadNames().end(),
                                 [&](const std::string& W) { return Selected(FOptions, W); });
    // Runs even when not selected, as soon as another workload needs objects; Keep then drops its
    // measure.
    if (Selected(FOptions, "new") || Any) Keep("new", RunNew());
    if (Selected(FOptions, "read") || Selected(FOptions, "read-cached")) RunReads();
    if (Selected(FOptions, "update")) Keep("update", RunSaves(UpdateTag, FOptions.Size));
    if (Selected(FOptions, "grow")) Keep("grow", RunSaves(GrowTag, FOptions.Size * 2));
    if (Selected(FOptions, "4-proc")) Keep("4-proc", RunProcesses(false));
    if (Selected(FOptions, "4-proc-new")) Keep("4-proc-new", RunProcesses(true));
    if (Selected(FOptions, "first-new")) Keep("first-new", RunFirstNew());
    return FMeasures;
  }

 private:
  // Lets a workload run as mere preparation without showing up in the results.
  void Keep(const std::string& Name, const TMeasure& M) {
    if (Selected(FOptions, Name)) FMeasures[Name] = M;
  }

  std::unique_ptr<TBenchStore> OpenStore(bool Create, const TStorePlace& Place) {
    // A new store object for every opening, so nothing that a store object held in memory carries
    // over from one workload to the next.
    std::unique_ptr<TBenchStore> Store = MakeStore(FStore);
    Store->Open(Place, Create);
    return Store;
  }

  // Saves the first N objects and records number, tag and size of each. This is the one place that
  // opens with Create set.
  TMeasure RunNew() {
    FRunning = "new";
    const std::int64_t N = FOptions.Objects;
    std::vector<std::string> Payloads(static_cast<std::size_t>(N));
    FContent.Tags.resize(Payloads.size());
    FContent.Sizes.assign(Payloads.size(), FOptions.Size);
    FContent.Numbers.resize(Payloads.size());
    for (std::int64_t I = 0; I < N; ++I) {
      FContent.Tags[static_cast<std::size_t>(I)] = MakeTag(NewTag, 0, I);
      Payloads[static_cast<std::size_t>(I)] = MakePayload(MakeTag(NewTag, 0, I), FOptions.Size);
    }
    TStorePlace Place = FPlace;
    // Tells the store how many objects to expect from this process; the floor store spaces the
    // number ranges of processes by it.
    Place.NewPerProcess = N;
    auto Store = OpenStore(true, Place);
    TMeasure M;
    M.Ops = N;
    // The counter is read before the clock starts and again after it has stopped, so reading it
    // costs no measured time, and opening and closing fall outside both.
    const auto Calls = Platform::SystemCallCounts();
    const auto Start = Clock::now();
    for (std::int64_t I = 0; I < N; ++I) {
      FContent.Numbers[static_cast<std::size_t>(I)] =
          Store->New(Payloads[static_cast<std::size_t>(I)]);
    }
    M.Seconds = SecondsSince(Start);
    M.Calls = Platform::SystemCallCounts() - Calls;
    Store->Close();
    Verify();
    return M;
  }

  // One new object in a store just opened: the first of a process, which may do work once
  // per opening (the engine looks for free blocks in its data file).
  TMeasure RunFirstNew() {
    const std::string Payload = MakePayload(MakeTag(FirstNewTag, 0, 0), FOptions.Size);
    TStorePlace Place = FPlace;
    Place.NewPerProcess = 1;
    auto Store = OpenStore(false, Place);
    TMeasure M;
    M.Ops = 1;
    const auto Calls = Platform::SystemCallCounts();
    const auto Start = Clock::now();
    const std::int64_t Number = Store->New(Payload);
    M.Seconds = SecondsSince(Start);
    M.Calls = Platform::SystemCallCounts() - Calls;
    Store->Close();
    // The extra object joins FContent, so Verify checks it along with the others and a number
    // already in use is noticed.
    FContent.Numbers.push_back(Number);
    FContent.Tags.push_back(MakeTag(FirstNewTag, 0, 0));
    FContent.Sizes.push_back(FOptions.Size);
    Verify();
    return M;
  }

  // Measures plain and cached reads over one list of picks, so both read the same objects in the
  // same order. The picks are drawn with repetition from a fixed seed, so some objects may come up
  // twice and others not at all.
  void RunReads() {
    const std::int64_t N = FOptions.Objects;
    const std::size_t Count = FContent.Numbers.size();
    std::vector<std::string> Expected(Count);
    for (std::size_t I = 0; I < Count; ++I) {
      // All expected payloads are built beforehand, which holds every object in memory at once but
      // keeps their making out of the timed loop.
      Expected[I] = MakePayload(FContent.Tags[I], FContent.Sizes[I]);
    }
    TRandom Random(FOptions.Seed);
    std::vector<std::size_t> Picks(static_cast<std::size_t>(N));
    for (std::size_t& Pick : Picks) Pick = Random.Below(Count);
    auto Store = OpenStore(false, FPlace);
    std::string Out;
    const auto Timed = [&](bool Cached) {
      FRunning = Cached ? "read-cached" : "read";
      TMeasure M;
      M.Ops = N;
      const auto Calls = Platform::SystemCallCounts();
      const auto Start = Clock::now();
      for (std::size_t Pick : Picks) {
        if (Cached) {
          Store->ReadCached(FContent.Numbers[Pick], Out);
        } else {
          Store->Read(FContent.Numbers[Pick], Out);
        }
        // The comparison lies inside the timed loop, so its cost is part of both read figures
        // alike.
        if (Out != Expected[Pick]) Mismatch(FContent.Numbers[Pick]);
      }
      M.Seconds = SecondsSince(Start);
      M.Calls = Platform::SystemCallCounts() - Calls;
      return M;
    };
    if (Selected(FOptions, "read")) Keep("read", Timed(false));
    // A store without a cached read gets no measure here, which the report shows as a dash.
    if (Selected(FOptions, "read-cached") && Store->HasCachedRead()) {
      // Reads each object once untimed, so that the cost of a first cached read is not charged to
      // the timed pass.
      for (std::size_t I = 0; I < Count; ++I) Store->ReadCached(FContent.Numbers[I], Out);
      Keep("read-cached", Timed(true));
    }
    Store->Close();
  }

  // Saves every object once, in random order, with new content of Size bytes.
  TMeasure RunSaves(int Tag, std::size_t Size) {
    FRunning = Tag == GrowTag ? "grow" : "update";
    const std::size_t Count = FContent.Numbers.size();
    std::vector<std::size_t> Order(Count);
    std::iota(Order.begin(), Order.end(), std::size_t{0});
    // The tag is added to the seed, so update and grow save in different orders, each the same in
    // every run with that seed.
    TRandom Random(FOptions.Seed + static_cast<std::uint64_t>(Tag));
    // A Fisher-Yates shuffle: position I - 1 is swapped with one in 0 .. I - 1, from the end down.
    // It stops at I = 1, so zero or one object needs no draw.
    for (std::size_t I = Count; I > 1; --I) std::swap(Order[I - 1], Order[Random.Below(I)]);
    std::vector<std::string> Payloads(Count);
    for (std::size_t I = 0; I < Count; ++I) {
      FContent.Tags[I] = MakeTag(Tag, 0, static_cast<std::int64_t>(I));
      // The new size is recorded as well, because Verify and a later 4-proc workload take each
      // object's size from here.
      FContent.Sizes[I] = Size;
      Payloads[I] = MakePayload(FContent.Tags[I], Size);
    }
    auto Store = OpenStore(false, FPlace);
    // Called before the clock starts, so whatever a store does here is not part of the figure.
    Store->Prepare(FContent.Numbers);
    TMeasure M;
    M.Ops = static_cast<std::int64_t>(Count);
    const auto Calls = Platform::SystemCallCounts();
    const auto Start = Clock::now();
    for (std::size_t I : Order) Store->Update(FContent.Numbers[I], Payloads[I]);
    M.Seconds = SecondsSince(Start);
    M.Calls = Platform::SystemCallCounts() - Calls;
    Store->Close();
    Verify();
    return M;
  }

  // The multi-process workloads: each process saves its own quarter of the objects
  // (Fresh: N/4 new ones each). A child reports its calls and, for new objects, their
  // numbers through a file in the store's folder.
  TMeasure RunProcesses(bool Fresh) {
    FRunning = Fresh ? "4-proc-new" : "4-proc";
    const int P = FOptions.Processes;
    const std::int64_t N = FOptions.Objects;
    // The division drops the remainder: 10 objects over 4 processes give a share of 2, so 8 are
    // saved and the last two keep their content and tags.
    const std::int64_t Share = N / P;
    const std::size_t Existing = FContent.Numbers.size();
    std::vector<std::unique_ptr<PlatformTesting::TChildProcess>> Children;
    std::fflush(nullptr);  // a child must not write out the parent's buffered output again
    for (int K = 0; K < P; ++K) {
      // K is captured by value because the loop goes on changing it, and every child needs its own
      // number.
      Children.push_back(std::make_unique<PlatformTesting::TChildProcess>(
          [&, K](PlatformTesting::TChildProcess& Self) {
            try {
              return Child(Self, K, Fresh, Share, Existing);
            } catch (const std::exception& E) {
              // An exception cannot cross into the parent process, so its text goes through a file
              // that WaitForAll reads when the signal fails to come.
              std::ofstream(FailureFile(K)) << E.what();
              return 1;
            }
          }));
    }
    const auto WaitForAll = [&] {
      for (std::size_t K = 0; K < Children.size(); ++K) {
        try {
          Children[K]->WaitForSignal();
        } catch (const std::exception& E) {
          std::stringstream Why;
          Why << std::ifstream(FailureFile(static_cast<int>(K))).rdbuf();
          // Falls back to the waiting error when the child left no text, as after a crash.
          throw std::runtime_error("process " + std::to_string(K) + ": " +
                                   (Why.str().empty() ? E.what() : Why.str()));
        }
      }
    };
    // No child may save before all have opened: the floor store derives its first new number from
    // the index size at open, and a file already growing would make the ranges overlap.
    WaitForAll();  // every process open and ready
    const auto Start = Clock::now();
    for (auto& C : Children) C->Release();
    // The clock stops when the slowest child has signalled. Children signal before they close the
    // store and write their report, so neither is timed.
    WaitForAll();  // every process done
    TMeasure M;
    M.Seconds = SecondsSince(Start);
    M.Ops = Share * P;
    for (int K = 0; K < P; ++K) {
      // Waiting for the exit comes before reading, since the report is complete only then.
      if (Children[static_cast<std::size_t>(K)]->Wait() != 0) {
        throw std::runtime_error(FStore + ": process " + std::to_string(K) + " failed");
      }
      std::ifstream In(ReportFile(K), std::ios::binary);
      Platform::TSystemCallCounts Calls;
      // The layout mirrors the end of Child: the raw call counts first, then, for new objects, one
      // 64-bit number each.
      In.read(reinterpret_cast<char*>(Calls.Calls.data()), sizeof Calls.Calls);
      M.Calls += Calls;
      for (std::int64_t J = 0; J < (Fresh ? Share : 0); ++J) {
        std::int64_t Number = 0;
        In.read(reinterpret_cast<char*>(&Number), sizeof Number);
        FContent.Numbers.push_back(Number);
        FContent.Tags.push_back(MakeTag(ProcNewTag, K, J));
        FContent.Sizes.push_back(FOptions.Size);
      }
      // One check covers all reads above, because a stream that once failed stays failed; a
      // missing or short report ends up here.
      if (!In) throw std::runtime_error(FStore + ": process report " + std::to_string(K));
    }
    if (!Fresh) {
      for (std::size_t I = 0; I < static_cast<std::size_t>(Share * P); ++I) {
        // Reverses the child's I = K * Share + J: with a share of 250, object 620 belongs to
        // process 2 as its item 120. Sizes stay as they are, since the child saves each object at
        // its present size.
        const int K = static_cast<int>(static_cast<std::int64_t>(I) / Share);
        FContent.Tags[I] = MakeTag(ProcTag, K, static_cast<std::int64_t>(I) % Share);
      }
    }
    Verify();
    return M;
  }

  // The body of one child process.
  int Child(PlatformTesting::TChildProcess& Self, int K, bool Fresh, std::int64_t Share,
            std::size_t Existing) {
    TStorePlace Place = FPlace;
    Place.Process = K;
    Place.Processes = FOptions.Processes;
    // Together with Process this gives each child its own range in the floor store: with 1001
    // records and a share of 250, process 2 starts at 1001 + 500 = 1501.
    Place.NewPerProcess = Share;
    std::vector<std::string> Payloads(static_cast<std::size_t>(Share));
    std::vector<std::int64_t> Mine(static_cast<std::size_t>(Share));
    for (std::int64_t J = 0; J < Share; ++J) {
      const std::size_t I = static_cast<std::size_t>(K * Share + J);
      // After a grow the objects are twice as large, and an update here has to keep that size to
      // match FContent.
      const std::size_t Size = Fresh ? FOptions.Size : FContent.Sizes[I];
      Payloads[static_cast<std::size_t>(J)] =
          MakePayload(MakeTag(Fresh ? ProcNewTag : ProcTag, K, J), Size);
      if (!Fresh && I < Existing) Mine[static_cast<std::size_t>(J)] = FContent.Numbers[I];
    }
    auto Store = OpenStore(false, Place);
    if (!Fresh) Store->Prepare(Mine);
    // Reports ready and then blocks, so that all processes start saving together. The calls are
    // counted from after the wait to before the second signal and leave the signalling out.
    Self.Signal();
    Self.WaitForParent();
    const auto Calls = Platform::SystemCallCounts();
    for (std::int64_t J = 0; J < Share; ++J) {
      const std::string& Payload = Payloads[static_cast<std::size_t>(J)];
      if (Fresh) {
        Mine[static_cast<std::size_t>(J)] = Store->New(Payload);
      } else {
        Store->Update(Mine[static_cast<std::size_t>(J)], Payload);
      }
    }
    const Platform::TSystemCallCounts Made = Platform::SystemCallCounts() - Calls;
    Self.Signal();
    Store->Close();
    std::ofstream Out(ReportFile(K), std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Made.Calls.data()), sizeof Made.Calls);
    if (Fresh) {
      Out.write(reinterpret_cast<const char*>(Mine.data()),
                static_cast<std::streamsize>(Mine.size() * sizeof(std::int64_t)));
    }
    // Closing flushes the file, so the state tested below also covers errors that appear only on
    // the final write.
    Out.close();
    return Out ? 0 : 1;
  }

  std::string ReportFile(int K) const {
    return FPlace.Folder + "/process-" + std::to_string(K) + ".report";
  }
  std::string FailureFile(int K) const {
    return FPlace.Folder + "/process-" + std::to_string(K) + ".failure";
  }

  // Reopens the store and compares every object with what was saved last.
  void Verify() {
    if (!FOptions.Verify) return;
    auto Store = OpenStore(false, FPlace);
    std::string Out;
    // Sorts a copy, because the order of Numbers has to go on matching Tags and Sizes. Two objects
    // under one number would overwrite each other, and this check names that cause before the
    // comparison reports a mere mismatch.
    std::vector<std::int64_t> Seen = FContent.Numbers;
    std::sort(Seen.begin(), Seen.end());
    if (std::adjacent_find(Seen.begin(), Seen.end()) != Seen.end()) {
      throw std::runtime_error(FStore + ": one number given to two objects");
    }
    for (std::size_t I = 0; I < FContent.Numbers.size(); ++I) {
      Store->Read(FContent.Numbers[I], Out);
      if (Out != MakePayload(FContent.Tags[I], FContent.Sizes[I])) {
        Mismatch(FContent.Numbers[I]);
      }
    }
    Store->Close();
  }

  [[noreturn]] void Mismatch(std::int64_t Number) {
    throw std::runtime_error(FStore + ": object " + std::to_string(Number) +
                             " reads back other than saved");
  }

  std::string FStore;
  const TOptions& FOptions;
  TStorePlace FPlace;
  TContent FContent;
  // Filled as each workload ends, so the measures of finished workloads survive an exception in a
  // later one.
  std::map<std::string, TMeasure> FMeasures;
  std::string FRunning;
};

}  // namespace

const std::vector<std::string>& WorkloadNames() {
  // Run relies on "new" being first, as it skips that entry when it asks whether any workload
  // needs objects. The report prints its rows in this order.
  static const std::vector<std::string> Names = {"new",  "read",   "read-cached", "update",
                                                 "grow", "4-proc", "4-proc-new",  "first-new"};
  return Names;
}

TChainResult RunChain(const std::string& Store, const std::string& Folder,
                      const TOptions& Options) {
  TChain Chain(Store, Folder, Options);
  TChainResult Result;
  try {
    // The returned map is ignored on purpose: after an exception there is none, so the measures
    // are fetched from the chain below in either case.
    Chain.Run();
  } catch (const std::exception& E) {
    Result.Failure = E.what();
    Result.FailedWorkload = Chain.Running();
  }
  Result.Measures = Chain.Measures();
  return Result;
}

}  // namespace EngineCompare
