/*
 * Turns locks that refuse at once into ones that wait a bounded time, counted in requested pauses,
 * not clock time.
 */
#include "Platform/RangeLockPoll.h"

#include "Platform/Delay.h"
#include "Platform/RangeLock.h"

namespace Platform {

bool PollLockRange(std::intptr_t Handle, std::uint64_t Offset, std::uint64_t Length,
                   TRangeLockKind Kind, const TRangeLockPoll& Poll) {
  auto Try = [&] {
    return Kind == TRangeLockKind::Shared ? TryLockRangeShared(Handle, Offset, Length)
                                          : TryLockRange(Handle, Offset, Length);
  };
  if (Try()) return true;
  const std::int64_t Interval = Poll.PollIntervalMs > 0 ? Poll.PollIntervalMs : 1;
  // Interval 30 and limit 100 give Spent 0, 30, 60, 90: four pauses, five attempts at most.
  for (std::int64_t Spent = 0; Spent < Poll.PollLimitMs; Spent += Interval) {
    Delay(Interval);
    if (Try()) return true;
  }
  return false;
}

TPolledRangeLock::TPolledRangeLock(std::intptr_t Handle, std::uint64_t Offset, std::uint64_t Length,
                                   TRangeLockKind Kind, const TRangeLockPoll& Poll)
    : FHandle(Handle), FOffset(Offset), FLength(Length) {
  FLocked = PollLockRange(Handle, Offset, Length, Kind, Poll);
}

TPolledRangeLock::~TPolledRangeLock() { Release(); }

void TPolledRangeLock::Release() {
  if (FLocked) UnlockRange(FHandle, FOffset, FLength);
  // Cleared so that the destructor, after an early release, does not free a range since locked
  // anew through this handle.
  FLocked = false;
}

}  // namespace Platform
