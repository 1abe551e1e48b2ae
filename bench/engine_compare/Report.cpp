/*
 * Turns the measures of all runs into text tables, one row per workload and one column or section
 * per store. Each table walks WorkloadNames in order and looks its runs up through Find, which
 * yields null where a store has no figure; a null becomes a dash or a skipped row. Times are
 * reduced to microseconds per operation for each run first, and the median is taken over the runs.
 * System calls are instead summed over the runs, and failures come last.
 */
#include "Report.h"

#include <algorithm>
#include <cstdio>

#include "Platform/SystemCallCounter.h"
#include "TableText.h"

namespace EngineCompare {
namespace {

constexpr const char* RatioBase = "sqlite-off";
constexpr const char* RatioStore = "engine";

std::vector<double> MicrosPerOp(const std::vector<TMeasure>& Runs) {
  std::vector<double> Values;
  // A run without operations counts as 0 rather than dividing by zero.
  for (const TMeasure& M : Runs) Values.push_back(M.Ops > 0 ? M.Seconds * 1e6 / M.Ops : 0);
  return Values;
}

const std::vector<TMeasure>* Find(const TRunMeasures& Measures, const std::string& Store,
                                  const std::string& Workload) {
  const auto S = Measures.find(Store);
  if (S == Measures.end()) return nullptr;
  const auto W = S->second.find(Workload);
  // An empty list of runs is treated like a missing one, so a non-null result holds at least one
  // run and callers may dereference its minimum and maximum.
  return W == S->second.end() || W->second.empty() ? nullptr : &W->second;
}

}  // namespace

void PrintReport(std::ostream& Out, const TOptions& Options, const TRunMeasures& Measures,
                 const std::vector<TFailure>& Failures) {
  constexpr std::size_t First = 13;
  constexpr std::size_t Column = 22;
  Out << "\nµs per operation, median of " << Options.Runs << " (spread min-max)\n";
  Out << Pad("workload", First);
  for (const std::string& Store : Options.Stores) Out << Pad(Store, Column);
  Out << "\n";
  for (const std::string& W : WorkloadNames()) {
    bool Any = false;
    std::string Line = Pad(W, First);
    for (const std::string& Store : Options.Stores) {
      const auto* Runs = Find(Measures, Store, W);
      if (Runs == nullptr) {
        Line += Pad("-", Column);
        continue;
      }
      Any = true;
      const std::vector<double> Values = MicrosPerOp(*Runs);
      const auto [Low, High] = std::minmax_element(Values.begin(), Values.end());
      std::string Cell =
          Format("%.2f", Median(Values)) + Format(" (%.2f", *Low) + Format("-%.2f)", *High);
      // Marks a median that rests on fewer runs than asked for: two measured runs of three add "
      // 2/3" to the cell.
      if (static_cast<int>(Runs->size()) < Options.Runs) {
        Cell += " " + std::to_string(Runs->size()) + "/" + std::to_string(Options.Runs);
      }
      Line += Pad(Cell, Column);
    }
    // A workload that no listed store ran gets no row at all.
    if (Any) Out << Line << "\n";
  }

  Out << "\noperations per second, median\n" << Pad("workload", First);
  for (const std::string& Store : Options.Stores) Out << Pad(Store, Column);
  Out << "\n";
  for (const std::string& W : WorkloadNames()) {
    bool Any = false;
    std::string Line = Pad(W, First);
    for (const std::string& Store : Options.Stores) {
      const auto* Runs = Find(Measures, Store, W);
      if (Runs == nullptr) {
        Line += Pad("-", Column);
        continue;
      }
      Any = true;
      // The rate comes from the median time, not from a median of rates: 12.5 µs per operation
      // prints as 80000.
      Line += Pad(Format("%.0f", 1e6 / Median(MicrosPerOp(*Runs))), Column);
    }
    if (Any) Out << Line << "\n";
  }

  Out << "\n"
      << RatioStore << " / " << RatioBase << " (median µs/op; below 1: the engine is faster)\n";
  for (const std::string& W : WorkloadNames()) {
    const auto* Mine = Find(Measures, RatioStore, W);
    const auto* Base = Find(Measures, RatioBase, W);
    // The cached read has no counterpart: it is set against SQLite's read from the files.
    if (Base == nullptr && W == "read-cached") Base = Find(Measures, RatioBase, "read");
    // The ratio needs both stores; 5 µs against 10 µs prints 0.50.
    if (Mine == nullptr || Base == nullptr) continue;
    Out << Pad(W, First) << Format("%.2f", Median(MicrosPerOp(*Mine)) / Median(MicrosPerOp(*Base)))
        << "\n";
  }

  for (const std::string& Store : Options.Stores) {
    bool Header = false;
    for (const std::string& W : WorkloadNames()) {
      const auto* Runs = Find(Measures, Store, W);
      if (Runs == nullptr) continue;
      // Calls and operations are added up over the runs before the division, so a run weighs by
      // its number of operations.
      Platform::TSystemCallCounts Sum;
      std::int64_t Ops = 0;
      for (const TMeasure& M : *Runs) {
        Sum += M.Calls;
        Ops += M.Ops;
      }
      // A store whose calls were not counted has a zero total everywhere; skipping here, before
      // the header is written, leaves its whole section out.
      if (Sum.Total() == 0 || Ops == 0) continue;
      if (!Header) {
        Out << "\n" << Store << ": system calls per operation (platform counter, all runs)\n";
        Header = true;
      }
      Out << Pad(W, First) << CallsPerOperation(Sum, Ops);
      Out << "\n";
    }
  }

  if (!Failures.empty()) {
    Out << "\nfailed (the workloads after a failed one did not run on that store in that run)\n";
    for (const TFailure& F : Failures) {
      Out << "run " << F.Run << "  " << Pad(F.Store, 14) << Pad(F.Workload, First) << F.Why << "\n";
    }
  }
}

}  // namespace EngineCompare
