#pragma once
// A user's day on one store, run in the process the store is measured in, and what it reports
// back to user_day's main process.
//
// The day, on a new store in an empty folder (Options.Contacts = C):
//   load      contacts 0 .. C - 1 in one bulk update (SQLite: one transaction);
//   lookups   C / 10 lookups of contacts drawn at random (fixed seed), by name and by e-mail
//             address in turn, each answer checked against the contact;
//   changes   C / 10 e-mail changes, each of a different contact found by its address, given
//             a new one and saved, the contact found checked;
//   new       C / 1000 new contacts (at least one), each saved on its own;
// then, untimed, the store closed, its bytes on disk summed, and the store opened again for the
// check: every changed contact found under its new address and nothing under its old one,
// every new contact found by name and by address, and up to 10 000 other contacts too, each
// answer compared whole. Each phase's wall time, processor time (all threads), the process's
// peak memory so far and, for the engine, its system calls by kind go into the report.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/SystemCallCounter.h"

namespace UserDay {

struct TDayOptions {
  std::int64_t Contacts = 1000000;
  std::uint64_t Seed = 1;
};

std::int64_t LookupCount(const TDayOptions& Options);
std::int64_t ChangeCount(const TDayOptions& Options);
std::int64_t NewCount(const TDayOptions& Options);

struct TPhase {
  std::string Name;
  std::int64_t Ops = 0;
  double WallSeconds = 0;
  double CpuSeconds = 0;
  std::int64_t PeakKiB = 0;  // the process's peak resident memory at the phase's end
  Platform::TSystemCallCounts Calls;
};

struct TDayReport {
  std::vector<TPhase> Phases;
  std::int64_t DiskBytes = 0;
  std::int64_t StartKiB = 0;  // the process's peak resident memory before the store opened
  std::int64_t Wrong = 0;     // wrong or stale answers
  std::vector<std::string> Failures;
  bool CountsCalls = false;
};

// Runs the day of store Name in Folder (empty) and writes the report to ReportFile; false when
// an answer was wrong or the store failed.
bool RunDay(const std::string& Name, const std::string& Folder, const TDayOptions& Options,
            const std::string& ReportFile);
// The report a day wrote; throws std::runtime_error when the file cannot be read.
TDayReport ReadReport(const std::string& ReportFile);

}  // namespace UserDay
