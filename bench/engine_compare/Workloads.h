#pragma once
// The workloads of engine_compare and the chain that runs them on one store.
//
// In a fresh folder, in this order (each one selected, or needed by one selected):
//   new          N new objects of the new size, one save each;
//   read         N reads of random object numbers (fixed seed) on a reopened store;
//   read-cached  the same reads served from objects the process already holds (engine only);
//   update       every object saved once at the same size, in random order;
//   grow         every object saved once at twice the size (the engine moves it to a larger
//                block), in random order;
//   4-proc       4 processes each saving its own quarter of the objects at their size;
//   4-proc-new   4 processes each saving N/4 new objects of the new size;
//   first-new    one new object in the store just opened (what a process's first new
//                object costs beyond the others).
// Each one ends (untimed) with the store reopened and every object read back and compared
// with what was saved last. The multi-process workloads time from the moment every process
// is open and ready to the moment the last one is done: aggregate wall time / N.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/SystemCallCounter.h"

namespace EngineCompare {

struct TOptions {
  std::int64_t Objects = 100000;
  std::size_t Size = 200;
  int Runs = 3;
  std::uint64_t Seed = 1;
  int Processes = 4;
  std::vector<std::string> Stores;
  std::vector<std::string> Workloads;
  std::string Folder;  // where each run's store folders are made
  bool Verify = true;
};

// The workload names, in the order the chain runs them.
const std::vector<std::string>& WorkloadNames();

struct TMeasure {
  double Seconds = 0;
  std::int64_t Ops = 0;
  Platform::TSystemCallCounts Calls;  // of the stores the platform's counter sees
};

// What one chain gave: the measures by workload name of the workloads that completed, and,
// when a workload failed (the store failed, an object read back other than saved, a process
// of a multi-process workload failed), its name and why; the workloads after it did not run.
struct TChainResult {
  std::map<std::string, TMeasure> Measures;
  std::string FailedWorkload;
  std::string Failure;
};

// Runs the selected workloads on one new store in Folder (made empty by the caller).
TChainResult RunChain(const std::string& Store, const std::string& Folder, const TOptions& Options);

}  // namespace EngineCompare
