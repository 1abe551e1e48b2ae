/*
 * Counts the steps that AtKillPoint passes on and, at the chosen one, may write part of the
 * pending bytes before killing the process. The counter and options are process-wide atomics,
 * which ArmKillPoint sets before it raises the flag that lets steps through.
 */
#include "Platform/KillPoint.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <signal.h>
#include <unistd.h>

#include "Platform/PositionedIO.h"

namespace Platform {

namespace {

std::atomic<std::uint64_t> Steps{0};
std::atomic<std::uint64_t> KillAt{0};
std::atomic<bool> TornWrite{false};
std::atomic<bool> PageCutWrite{false};

}  // namespace

void Detail::KillPointStep(int Fd, const void* Bytes, std::int64_t Count, std::int64_t Offset) {
  // fetch_add returns the old count, so steps number from 1 and only one thread can draw the
  // number At.
  const std::uint64_t Step = Steps.fetch_add(1, std::memory_order_relaxed) + 1;
  const std::uint64_t At = KillAt.load(std::memory_order_relaxed);
  if (At == 0 || Step != At) return;
  // Tested first, so the page cut wins when both options are set.
  if (PageCutWrite.load(std::memory_order_relaxed) && Bytes != nullptr && Count > 0) {
    const std::int64_t From = Offset >= 0 ? Offset : ::lseek(Fd, 0, SEEK_CUR);
    const std::int64_t Page = WritePageSize();
    // With a page size of 4096, a write of 6000 bytes at 5000 has its boundary at 8192 and ends at
    // 11000, so 3192 bytes are written. A failed lseek leaves From negative, and nothing is
    // written.
    const std::int64_t Boundary = From < 0 ? 0 : (From / Page + 1) * Page;
    if (From >= 0 && Boundary < From + Count) {
      [[maybe_unused]] const ssize_t N =
          ::pwrite(Fd, Bytes, static_cast<std::size_t>(Boundary - From), From);
    }
  } else if (TornWrite.load(std::memory_order_relaxed) && Bytes != nullptr && Count > 1) {
    // Rounds down: 5 bytes leave 2.
    const auto Half = static_cast<std::size_t>(Count / 2);
    if (Offset >= 0) {
      [[maybe_unused]] const ssize_t N = ::pwrite(Fd, Bytes, Half, Offset);
    } else {
      [[maybe_unused]] const ssize_t N = ::write(Fd, Bytes, Half);
    }
  }
  ::kill(::getpid(), SIGKILL);
  // SIGKILL cannot be caught, blocked or ignored: nothing after it runs.
  std::_Exit(137);
}

void ArmKillPoint(std::uint64_t At, bool Torn, bool PageCut) {
  Steps.store(0, std::memory_order_relaxed);
  KillAt.store(At, std::memory_order_relaxed);
  TornWrite.store(Torn, std::memory_order_relaxed);
  PageCutWrite.store(PageCut, std::memory_order_relaxed);
  Detail::KillPointArmed.store(true, std::memory_order_release);
}

bool ArmKillPointFromEnvironment() {
  const char* Value = std::getenv("KV_KILL_AT");
  if (Value == nullptr || *Value == '\0') return false;
  char* End = nullptr;
  const unsigned long long At = std::strtoull(Value, &End, 10);
  // strtoull leaves End just after the digits, so "12,torn" gives At 12 and End ",torn". End equal
  // to Value means there were no digits.
  if (End == Value ||
      (*End != '\0' && std::strcmp(End, ",torn") != 0 && std::strcmp(End, ",page") != 0)) {
    return false;
  }
  ArmKillPoint(At, std::strcmp(End, ",torn") == 0, std::strcmp(End, ",page") == 0);
  return true;
}

std::uint64_t KillPointSteps() { return Steps.load(std::memory_order_relaxed); }

}  // namespace Platform
