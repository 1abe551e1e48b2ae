/*
 * Shares one 64-bit count between the test and the programs it starts, through a file that both
 * sides can open by its path. The mapping is MAP_SHARED, so an atomic add here is seen through the
 * file without a write call. The fast clock is a thread that repeats such adds until it is
 * destroyed.
 */
#include "PlatformTesting/ChildClock.h"

#include <chrono>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace PlatformTesting {

TChildClock::TChildClock() : FFile(FDir.File("clock")) {
  const int Fd = ::open(FFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A new file is empty: lengthening it gives eight zero bytes, so the count starts at 0 and the
  // mapped word has file behind it; touching a page wholly past the end would raise SIGBUS.
  if (Fd < 0 || ::ftruncate(Fd, sizeof(std::int64_t)) != 0) {
    if (Fd >= 0) ::close(Fd);
    throw std::runtime_error("cannot make the clock file " + FFile);
  }
  void* Map = ::mmap(nullptr, sizeof(std::int64_t), PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
  ::close(Fd);
  if (Map == MAP_FAILED) throw std::runtime_error("cannot map the clock file " + FFile);
  FAhead = static_cast<std::atomic<std::int64_t>*>(Map);
}

TChildClock::~TChildClock() { ::munmap(FAhead, sizeof(std::int64_t)); }

// The thread starts in the initializer; FStop is declared before FRunner, so it is set by then.
// Clock is held by reference and must outlive this object.
TFastChildClock::TFastChildClock(TChildClock& Clock, std::int64_t StepMs)
    : FRunner([this, &Clock, StepMs] {
        while (!FStop) {
          Clock.Advance(StepMs);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }) {}

TFastChildClock::~TFastChildClock() {
  FStop = true;
  FRunner.join();
}

}  // namespace PlatformTesting
