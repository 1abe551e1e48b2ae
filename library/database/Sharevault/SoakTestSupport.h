#pragma once
// The reliability harness's tests: runs bin/sharevault_soak (SharevaultTesting/SoakWorker.h)
// as real processes on a scratch database and reads what they print.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/ProgramUnderTest.h"
#include "PlatformTesting/TempDir.h"
#include "SharevaultTesting/SoakWorker.h"

namespace SharevaultTesting {

constexpr int KilledBySigkill = 128 + 9;
// No step of the harness takes long; one that runs this long hangs.
constexpr int SoakStepLimitMs = 240000;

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

inline TSoakRun RunSoak(const std::vector<std::string>& Args,
                        const std::vector<std::pair<std::string, std::string>>& Environment = {}) {
  return FinishSoak(*StartSoak(Args, Environment));
}

}  // namespace SharevaultTesting
