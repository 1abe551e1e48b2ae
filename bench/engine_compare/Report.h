#pragma once
// The tables engine_compare prints: per workload and store the median µs per operation with
// the spread of the runs, operations per second, the engine's ratio to SQLite (WAL,
// synchronous OFF), and the system calls per operation of the stores whose calls the
// platform's counter sees.

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Workloads.h"

namespace EngineCompare {

// Measures[store][workload]: one entry per run.
using TRunMeasures = std::map<std::string, std::map<std::string, std::vector<TMeasure>>>;

// A workload that failed in one run.
struct TFailure {
  int Run = 0;
  std::string Store;
  std::string Workload;
  std::string Why;
};

// The tables; a figure from fewer runs than asked for says of how many, and the failures
// follow the tables.
void PrintReport(std::ostream& Out, const TOptions& Options, const TRunMeasures& Measures,
                 const std::vector<TFailure>& Failures);

}  // namespace EngineCompare
