#include "PlatformQtTesting/PooledThreads.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace PlatformQtTesting {

namespace {

// The name QThreadPool gives its threads, as the kernel keeps it (15 characters at most).
constexpr const char* PooledThreadName = "Thread (pooled)";

}  // namespace

bool PooledThreadRuns() {
  std::error_code Error;
  for (const auto& Task : std::filesystem::directory_iterator("/proc/self/task", Error)) {
    // A thread that ended since the folder was read has no name to read: it no longer runs.
    std::ifstream Comm(Task.path() / "comm");
    std::string Name;
    if (std::getline(Comm, Name) && Name == PooledThreadName) return true;
  }
  return false;
}

void WaitForPooledThreadsToEnd() {
  // The kernel tells no one when a detached thread ends, so the task list is read again until
  // they are gone; a thread past its run ends within microseconds once it gets a core.
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (PooledThreadRuns() && std::chrono::steady_clock::now() < GiveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace PlatformQtTesting
