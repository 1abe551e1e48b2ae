#include "Platform/FileStamp.h"

#include <atomic>

#include <sys/stat.h>
#include <time.h>

#include "Platform/SystemCallCounter.h"
#include "Platform/TFileStream.h"

namespace Platform {
namespace {

std::atomic<bool> WholeSecondTimes{false};

constexpr std::int64_t NanosecondsPerSecond = 1000000000;

TFileStamp StampOf(const struct stat& Info) {
  TFileStamp Stamp;
  if (S_ISDIR(Info.st_mode)) return Stamp;
  Stamp.Exists = true;
  Stamp.ModifiedSeconds = static_cast<std::int64_t>(Info.st_mtim.tv_sec);
  Stamp.ModifiedNanoseconds =
      WholeSecondTimes.load() ? 0 : static_cast<std::int64_t>(Info.st_mtim.tv_nsec);
  Stamp.Size = static_cast<std::int64_t>(Info.st_size);
  Stamp.Device = static_cast<std::uint64_t>(Info.st_dev);
  Stamp.Inode = static_cast<std::uint64_t>(Info.st_ino);
  return Stamp;
}

bool IsLater(const TFileStamp& A, const TFileStamp& B) {
  return A.ModifiedSeconds > B.ModifiedSeconds ||
         (A.ModifiedSeconds == B.ModifiedSeconds && A.ModifiedNanoseconds > B.ModifiedNanoseconds);
}

}  // namespace

TFileStamp FileStampOf(const UnicodeString& FileName) {
  struct stat Info {};
  CountSystemCall(TSystemCall::Stat);
  if (::stat(UnicodeToUtf8(FileName).c_str(), &Info) != 0) return {};
  return StampOf(Info);
}

TFileStamp FileStampOf(const TFileStream& File) {
  struct stat Info {};
  CountSystemCall(TSystemCall::Fstat);
  if (::fstat(File.Descriptor(), &Info) != 0) return {};
  return StampOf(Info);
}

TFileStamp OpenedStampOf(const TFileStream& File) {
  TFileStamp Stamp;
  if (File.OpenedSize() < 0) return Stamp;
  Stamp.Exists = true;
  Stamp.ModifiedSeconds = File.OpenedSeconds();
  Stamp.ModifiedNanoseconds = WholeSecondTimes.load() ? 0 : File.OpenedNanoseconds();
  Stamp.Size = File.OpenedSize();
  Stamp.Device = File.Device();
  Stamp.Inode = File.Inode();
  return Stamp;
}

namespace {

bool MoveTimePast(TFileStream& File, TFileStamp Now, const TFileStamp& Before) {
  const int Fd = File.Descriptor();
  // A file system that keeps coarser times drops a finer step: try the next coarser one.
  for (std::int64_t Step = 1; Step <= 1000000000; Step *= 1000) {
    if (IsLater(Now, Before)) return true;
    std::int64_t Seconds = Before.ModifiedSeconds;
    std::int64_t Nanoseconds = Before.ModifiedNanoseconds + Step;
    if (Nanoseconds >= 1000000000) {
      Seconds += Nanoseconds / 1000000000;
      Nanoseconds %= 1000000000;
    }
    const struct timespec Times[2] = {
        {0, UTIME_OMIT}, {static_cast<time_t>(Seconds), static_cast<long>(Nanoseconds)}};
    ::futimens(Fd, Times);
    Now = FileStampOf(File);
  }
  return IsLater(Now, Before);
}

}  // namespace

bool StampLaterThan(TFileStream& File, const TFileStamp& Before) {
  if (WholeSecondTimes.load()) return false;
  const TFileStamp Now = FileStampOf(File);
  if (!Before.Exists || !Now.Exists || Now.Device != Before.Device || Now.Inode != Before.Inode) {
    return true;
  }
  return MoveTimePast(File, Now, Before);
}

bool StampLaterThanReplaced(TFileStream& Replacement, const TFileStamp& Before) {
  if (WholeSecondTimes.load()) return false;
  const TFileStamp Now = FileStampOf(Replacement);
  if (!Before.Exists || !Now.Exists) return true;
  return MoveTimePast(Replacement, Now, Before);
}

namespace {

// The system clock's tick: the file system stamps a change with the time at the last tick.
std::int64_t ClockTickNanoseconds() {
  struct timespec Resolution {};
  if (::clock_getres(CLOCK_REALTIME_COARSE, &Resolution) != 0) return 10000000;
  const std::int64_t Tick =
      static_cast<std::int64_t>(Resolution.tv_sec) * NanosecondsPerSecond + Resolution.tv_nsec;
  return Tick > 0 ? Tick : 1;
}

// The step of the file system the time Nanoseconds (within its second) was kept by.
std::int64_t FileTimeStep(std::int64_t Nanoseconds) {
  // Whole seconds, or the even ones of the file systems that keep only those.
  if (Nanoseconds == 0) return 2 * NanosecondsPerSecond;
  std::int64_t Step = 1;
  while (Nanoseconds % 10 == 0) {
    Nanoseconds /= 10;
    Step *= 10;
  }
  return Step;
}

}  // namespace

bool StampSettled(const TFileStamp& Stamp) {
  if (!Stamp.Exists) return false;
  static const std::int64_t ClockTick = ClockTickNanoseconds();
  struct timespec Now {};
  ::clock_gettime(CLOCK_REALTIME, &Now);
  const std::int64_t NowNs =
      static_cast<std::int64_t>(Now.tv_sec) * NanosecondsPerSecond + Now.tv_nsec;
  const std::int64_t Modified =
      Stamp.ModifiedSeconds * NanosecondsPerSecond + Stamp.ModifiedNanoseconds;
  // A change stamped in Modified's tick of the file system, read by a clock that lags the
  // real time by up to its own tick (twice, for a tick interrupt served late), may still come.
  return NowNs - Modified >= FileTimeStep(Stamp.ModifiedNanoseconds) + 2 * ClockTick;
}

namespace {

// SettleStamp, with File's stamp now in Known where the caller has it; nullptr: File was just
// written, its time the clock's then, which is not settled yet, and the time is set whatever it
// was (past the latest of Before, or back to a settled one), with no look at it first.
bool Settle(TFileStream& File, const TFileStamp* Known, std::initializer_list<TFileStamp> Before,
            TFileStamp* Stamp) {
  TFileStamp Ignored;
  TFileStamp& Result = Stamp != nullptr ? *Stamp : Ignored;
  const TFileStamp* Latest = nullptr;
  for (const TFileStamp& B : Before) {
    if (B.Exists && (Latest == nullptr || IsLater(B, *Latest))) Latest = &B;
  }
  if (Known != nullptr) {
    Result = *Known;
    if (!Known->Exists) return false;
    if ((Latest == nullptr || IsLater(*Known, *Latest)) && StampSettled(*Known)) return true;
  }
  if (WholeSecondTimes.load()) {
    if (Known == nullptr) Result = FileStampOf(File);
    return false;
  }
  static const std::int64_t ClockTick = ClockTickNanoseconds();
  struct timespec Clock {};
  ::clock_gettime(CLOCK_REALTIME, &Clock);
  // Settled with a margin of a microsecond; a last digit other than 0, so that the time reads
  // as kept to the nanosecond (its step is taken from its trailing zeros).
  std::int64_t Target = static_cast<std::int64_t>(Clock.tv_sec) * NanosecondsPerSecond +
                        Clock.tv_nsec - 2 * ClockTick - 1000;
  if (Target % 10 == 0) --Target;
  const bool Settles =
      Latest == nullptr ||
      Target > Latest->ModifiedSeconds * NanosecondsPerSecond + Latest->ModifiedNanoseconds;
  if (!Settles) {
    // Too close behind the last time to settle now: the time goes just past it instead, so
    // that changes in quick succession keep close to it and one made a tick later settles.
    Target = Latest->ModifiedSeconds * NanosecondsPerSecond + Latest->ModifiedNanoseconds + 1;
    if (Known != nullptr) {
      const std::int64_t Current =
          Known->ModifiedSeconds * NanosecondsPerSecond + Known->ModifiedNanoseconds;
      if (Target == Current) return false;
      if (Target > Current) {
        // Not past the latest at all: it goes past, by the smallest step the file system keeps.
        MoveTimePast(File, *Known, *Latest);
        Result = FileStampOf(File);
        return false;
      }
    }
  }
  if (Target <= 0) {
    if (Known == nullptr) Result = FileStampOf(File);
    return false;
  }
  const struct timespec Times[2] = {{0, UTIME_OMIT},
                                    {static_cast<time_t>(Target / NanosecondsPerSecond),
                                     static_cast<long>(Target % NanosecondsPerSecond)}};
  ::futimens(File.Descriptor(), Times);
  Result = FileStampOf(File);
  const TFileStamp After = Result;
  if (!After.Exists) return false;
  // A file system that keeps coarser times may have put the time at or before a Before's:
  // it goes past that again, as the discipline asks.
  if (Latest != nullptr && !IsLater(After, *Latest)) {
    MoveTimePast(File, After, *Latest);
    Result = FileStampOf(File);
    return false;
  }
  return Settles && StampSettled(After);
}

}  // namespace

bool SettleStamp(TFileStream& File, std::initializer_list<TFileStamp> Before, TFileStamp* Stamp) {
  const TFileStamp Now = FileStampOf(File);
  return Settle(File, &Now, Before, Stamp);
}

bool SettleWrittenStamp(TFileStream& File, std::initializer_list<TFileStamp> Before,
                        TFileStamp* Stamp) {
  return Settle(File, nullptr, Before, Stamp);
}

void SimulateWholeSecondFileTimes(bool On) { WholeSecondTimes.store(On); }

}  // namespace Platform
