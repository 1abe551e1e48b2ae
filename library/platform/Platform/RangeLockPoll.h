#pragma once
// TPolledRangeLock: a byte-range lock (RangeLock.h) taken with a short poll and held for the
// life of the object.
//
// Windows refuses a conflicting LockFile at once; on POSIX the same refusal would make two
// processes that touch one record within microseconds of each other fail for no reason. So a
// refused lock is tried again after each pause of PollIntervalMs (through Platform::Delay, so
// tests can act at the pause instead of sleeping) until PollLimitMs have been spent in pauses;
// only then is the lock reported as refused, and the caller raises its own failure text.
//
// The shared form is the reader's: it admits other readers and refuses while a writer holds
// an overlapping range. Never take the shared form through a handle that already holds the
// exclusive lock on the range (see TryLockRangeShared).
//
// Never throws. The destructor releases what was taken. One thread at a time per object.

#include <cstdint>

namespace Platform {

enum class TRangeLockKind { Exclusive, Shared };

struct TRangeLockPoll {
  std::int64_t PollIntervalMs = 1;
  std::int64_t PollLimitMs = 100;
};

class TPolledRangeLock {
 public:
  TPolledRangeLock(std::intptr_t Handle, std::uint64_t Offset, std::uint64_t Length,
                   TRangeLockKind Kind, const TRangeLockPoll& Poll);
  // Takes over a range already held through Handle (one given up with Keep): released by this
  // object from now on, without a call to take it.
  struct TAdopt {};
  TPolledRangeLock(TAdopt, std::intptr_t Handle, std::uint64_t Offset, std::uint64_t Length)
      : FHandle(Handle), FOffset(Offset), FLength(Length), FLocked(true) {}
  ~TPolledRangeLock();
  TPolledRangeLock(const TPolledRangeLock&) = delete;
  TPolledRangeLock& operator=(const TPolledRangeLock&) = delete;

  // True while the range is held.
  bool Locked() const { return FLocked; }
  // Releases the range now (nothing when it was not taken).
  void Release();
  // Gives the range up to the caller without releasing it: the destructor then leaves it
  // locked, and the caller unlocks it with UnlockRange.
  void Keep() { FLocked = false; }

 private:
  std::intptr_t FHandle;
  std::uint64_t FOffset;
  std::uint64_t FLength;
  bool FLocked = false;
};

// One attempt and then the poll, as TPolledRangeLock takes it; for a lock kept beyond one
// scope. True when the range is now held through Handle.
bool PollLockRange(std::intptr_t Handle, std::uint64_t Offset, std::uint64_t Length,
                   TRangeLockKind Kind, const TRangeLockPoll& Poll);

}  // namespace Platform
