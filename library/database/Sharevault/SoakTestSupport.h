#pragma once
// The reliability harness's tests: runs bin/sharevault_soak (SharevaultTesting/SoakWorker.h)
// as real processes on a scratch database and reads what they print.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/PlatformText.h"
#include "PlatformTesting/ChildClock.h"
#include "PlatformTesting/ProgramUnderTest.h"
#include "PlatformTesting/TempDir.h"
#include "SharevaultTesting/SoakWorker.h"

namespace SharevaultTesting {

constexpr int KilledBySigkill = 128 + 9;
// No step of the harness takes long; one that runs this long hangs.
constexpr int SoakStepLimitMs = 240000;

// The setting of a worker that runs with no other process beside it: its pauses (a rebuild's,
// the polls of a forced release) pass at once, as nothing it waits for can come meanwhile.
inline const std::pair<std::string, std::string> Alone = PlatformTesting::PassingPauses();

struct TSoakRun {
  int Code = -1;
  std::string Output;
};

// Starts the worker with Args (and Environment added to this process's), without waiting.
inline std::unique_ptr<PlatformTesting::TProgramUnderTest> StartSoak(
    const std::vector<std::string>& Args,
    const std::vector<std::pair<std::string, std::string>>& Environment = {}) {
  std::vector<std::string> Argv{SoakProgram()};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  return std::make_unique<PlatformTesting::TProgramUnderTest>(Argv, Environment);
}

// Everything a started worker prints until it ends, and its exit code (-1: it hung).
inline TSoakRun FinishSoak(PlatformTesting::TProgramUnderTest& Program) {
  TSoakRun Run;
  try {
    for (;;) Run.Output += Program.ReadLine(SoakStepLimitMs) + "\n";
  } catch (const std::runtime_error&) {
    // The output ended (or nothing came within the limit: then Wait tells).
  }
  Run.Code = Program.Wait(SoakStepLimitMs);
  return Run;
}

// The file steps a worker's journal counts ("steps <n>", written when it closes); 0 without.
inline std::uint64_t SoakStepsIn(const std::string& Journal) {
  const std::size_t At = Journal.rfind("steps ");
  return At == std::string::npos ? 0 : std::stoull(Journal.substr(At + 6));
}

// Copies the harness's database in From (its files and journals) into the new folder To.
inline void CopySoakDir(const std::string& From, const std::string& To) {
  ASSERT_TRUE(Platform::ForceDirectories(Platform::Utf8ToUnicode(To)));
  for (const Platform::TFileEntry& Entry :
       Platform::FindFiles(Platform::Utf8ToUnicode(From + "/*"))) {
    const std::string Name = Platform::UnicodeToUtf8(Entry.Name);
    PlatformTesting::WriteFileBytes(To + "/" + Name,
                                    PlatformTesting::ReadFileBytes(From + "/" + Name));
  }
}

inline TSoakRun RunSoak(const std::vector<std::string>& Args,
                        const std::vector<std::pair<std::string, std::string>>& Environment = {}) {
  return FinishSoak(*StartSoak(Args, Environment));
}

}  // namespace SharevaultTesting
