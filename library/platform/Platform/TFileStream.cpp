#include "Platform/TFileStream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/KillPoint.h"
#include "Platform/MonotonicClock.h"
#include "Platform/SystemCallCounter.h"
#include "Platform/TimedFlock.h"

namespace Platform {
namespace {

// The first pause of a share wait: a hold of a few tens of microseconds, the usual one, costs
// a waiter about that much.
constexpr std::int64_t FirstSharePollUs = 25;

constexpr const char* InUseText =
    "The process cannot access the file because it is being used by another process.";

std::string ReasonText(int Error) {
  if (Error == EWOULDBLOCK) return InUseText;
  std::string Text = std::strerror(Error);
  return Text + ".";
}

template <typename E>
[[noreturn]] void Fail(const char* Verb, const UnicodeString& FileName, int Error) {
  throw E(std::string("Cannot ") + Verb + " file \"" + UnicodeToUtf8(ExpandFileName(FileName)) +
          "\". " + ReasonText(Error));
}

// The test seam between an open and its share lock (SetOpenToLockHook).
std::atomic<bool> OpenToLockHookSet{false};
std::function<void(const UnicodeString&)>& OpenToLockHook() {
  static std::function<void(const UnicodeString&)> Hook;
  return Hook;
}

// Stamps are handed out once each, process-wide.
std::atomic<std::uint64_t> NextWriteStamp{1};

// The wait for a share lock as a TShareWait says, its clock running across every ask of one
// open (also when the open has to start again on a file that replaced the one it waited for).
class TShareLockWait {
 public:
  explicit TShareLockWait(const TShareWait& Wait)
      : FWait(Wait),
        FLongestPauseUs((Wait.PollMs > 0 ? Wait.PollMs : 1) * 1000),
        FPauseUs(std::min(FirstSharePollUs, FLongestPauseUs)),
        FStart(Wait.WaitMs > 0 ? MonotonicMilliseconds() : 0) {}

  // Takes the share lock on Fd; 0 when granted (Waited: only after a refusal), else the errno
  // that ended the wait (EWOULDBLOCK: held elsewhere throughout).
  int Take(int Fd, bool Exclusive, bool& Waited) {
    const int Operation = Exclusive ? LOCK_EX : LOCK_SH;
    Waited = false;
    for (;;) {
      CountSystemCall(TSystemCall::Flock);
      if (::flock(Fd, Operation | LOCK_NB) == 0) return 0;
      const int Error = errno;
      if (Error != EWOULDBLOCK || !WaitLeft()) return Error;
      Waited = true;
      if (FWait.InKernel && !DelayReplaced() && TimedFlockAvailable()) {
        // What is left of the whole wait, in the kernel: the same limit, the same refusal.
        return TimedFlock(Fd, Operation, FWait.WaitMs - (MonotonicMilliseconds() - FStart));
      }
      DelayMicroseconds(FPauseUs);
      FPausedUs += FPauseUs;
      FPauseUs = std::min(FPauseUs * 2, FLongestPauseUs);
    }
  }

 private:
  bool WaitLeft() const {
    return FPausedUs < FWait.WaitMs * 1000 && MonotonicMilliseconds() - FStart < FWait.WaitMs;
  }

  const TShareWait& FWait;
  const std::int64_t FLongestPauseUs;
  std::int64_t FPauseUs;
  const std::int64_t FStart;
  std::int64_t FPausedUs = 0;
};

// Whether Name stands for the file Info describes (the one an open holds); Now, when given,
// receives what the name showed.
bool NameStandsFor(const std::string& Name, const struct stat& Info, struct stat* Now = nullptr) {
  struct stat Named;
  if (Now == nullptr) Now = &Named;
  CountSystemCall(TSystemCall::Stat);
  return ::stat(Name.c_str(), Now) == 0 && Now->st_dev == Info.st_dev && Now->st_ino == Info.st_ino;
}

}  // namespace

void SetOpenToLockHook(std::function<void(const UnicodeString&)> Hook) {
  OpenToLockHookSet.store(static_cast<bool>(Hook));
  OpenToLockHook() = std::move(Hook);
}

void TFileStream::RenewWriteStamp() { FWriteStamp = NextWriteStamp.fetch_add(1); }

TFileStream::TFileStream(const UnicodeString& FileName, std::uint16_t Mode)
    : TFileStream(FileName, Mode, TShareWait{}) {}

TFileStream::TFileStream(const UnicodeString& FileName, std::uint16_t Mode, const TShareWait& Wait)
    : FFileName(FileName) {
  const bool Create = (Mode & fmCreate) == fmCreate;
  const int Share = Mode & 0x00F0;
  int Flags = O_CLOEXEC;
  if (Create) {
    // No O_TRUNC: the file is emptied below, once its lock has been granted.
    Flags |= O_RDWR | O_CREAT;
  } else {
    switch (Mode & 0x000F) {
      case fmOpenRead:
        Flags |= O_RDONLY;
        break;
      case fmOpenWrite:
        Flags |= O_WRONLY;
        break;
      case fmOpenReadWrite:
        Flags |= O_RDWR;
        break;
      default:
        Fail<EFOpenError>("open", FileName, EINVAL);
    }
  }
  const std::string Name = UnicodeToUtf8(FileName);
  // Creating empties the file, so a create without a share mode is exclusive: it must not
  // empty a file that another open is using.
  const bool Exclusive = Share == fmShareExclusive || (Create && Share == fmShareCompat);
  TShareLockWait ShareWait(Wait);

  int Fd = -1;
  const auto FailWith = [&](int Error) {
    if (Fd >= 0) {
      CountSystemCall(TSystemCall::Close);
      ::close(Fd);
    }
    if (Create) Fail<EFCreateError>("create", FileName, Error);
    Fail<EFOpenError>("open", FileName, Error);
  };
  struct stat Info;
  struct stat Named;
  for (;;) {
    do {
      CountSystemCall(TSystemCall::Open);
      Fd = ::open(Name.c_str(), Flags, 0666);
    } while (Fd < 0 && errno == EINTR);
    if (Fd < 0) FailWith(errno);

    CountSystemCall(TSystemCall::Fstat);
    if (::fstat(Fd, &Info) != 0) FailWith(errno);
    if (S_ISDIR(Info.st_mode)) FailWith(EISDIR);
    if (OpenToLockHookSet.load(std::memory_order_relaxed)) OpenToLockHook()(FileName);
    AtKillPoint(Fd, nullptr, 0, 0);
    bool Waited = false;
    if (const int Error = ShareWait.Take(Fd, Exclusive, Waited); Error != 0) FailWith(Error);
    // Between the open and the lock, the file it opened may have been removed or replaced under
    // its name (a lock only keeps others from locking, not from deleting or renaming), whether
    // or not the lock had to be waited for: a writer that holds a file while it puts a new one
    // in its place may let go just before this lock, which is then granted at once on the file
    // the name no longer stands for. The lock must be on the file the name stands for now, else
    // the name is opened again.
    if (Wait.NameKept) {
      Named = Info;
      break;
    }
    if (NameStandsFor(Name, Info, &Named)) break;
    CountSystemCall(TSystemCall::Close);
    ::close(Fd);
    Fd = -1;
  }
  if (Create) {
    CountSystemCall(TSystemCall::Ftruncate);
    if (::ftruncate(Fd, 0) != 0) FailWith(errno);
  }
  FHandle = Fd;
  FExclusive = Exclusive;
  FShareHeld = true;
  FDevice = static_cast<std::uint64_t>(Info.st_dev);
  FInode = static_cast<std::uint64_t>(Info.st_ino);
  // What the name showed once held: the file's time and size as of the open (a create empties
  // it after that look).
  FOpenedSeconds = static_cast<std::int64_t>(Named.st_mtim.tv_sec);
  FOpenedNanoseconds = static_cast<std::int64_t>(Named.st_mtim.tv_nsec);
  FOpenedSize = Create || Wait.NameKept ? -1 : static_cast<std::int64_t>(Named.st_size);
  // Only a regular file keeps still while nobody else moves it; anything else (a pipe, a
  // device) is asked for its position every time, as the system keeps it.
  FPositionKnown = S_ISREG(Info.st_mode);
  RenewWriteStamp();
}

void TFileStream::LetGoShareLock() {
  if (!FShareHeld) return;
  FShareHeld = false;
  CountSystemCall(TSystemCall::Flock);
  ::flock(FHandle, LOCK_UN);
}

bool TFileStream::RetakeShareLock(const TShareWait& Wait) {
  if (FShareHeld) return true;
  const std::string Name = UnicodeToUtf8(FFileName);
  bool Waited = false;
  if (const int Error = TShareLockWait(Wait).Take(FHandle, FExclusive, Waited); Error != 0)
    Fail<EFOpenError>("open", FFileName, Error);
  FShareHeld = true;
  // Since the lock was let go, the name may have come to stand for another file, or none: the
  // lock is then on a file nobody else looks for, and is let go again.
  struct stat Mine {};
  Mine.st_dev = static_cast<dev_t>(FDevice);
  Mine.st_ino = static_cast<ino_t>(FInode);
  if (NameStandsFor(Name, Mine)) return true;
  LetGoShareLock();
  return false;
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) {
    CountSystemCall(TSystemCall::Close);
    ::close(FHandle);
  }
}

void TFileStream::SyncOffset() const {
  if (!FSeekPending) return;
  FSeekPending = false;
  CountSystemCall(TSystemCall::Lseek);
  ::lseek(FHandle, FPosition, SEEK_SET);
}

std::intptr_t TFileStream::Handle() const {
  // Whoever takes the descriptor may move its offset (a child process writing to it does):
  // hand it over where this stream stands, and ask the system next time.
  SyncOffset();
  FPositionKnown = false;
  return FHandle;
}

std::int64_t TFileStream::Read(void* Buffer, std::int64_t Count) {
  if (Count <= 0) return 0;
  // After a seek the bytes are read where the stream stands with one positioned read; the
  // descriptor's offset stays where it was, still to be moved should anyone need it.
  const bool Positioned = FSeekPending && FPositionKnown;
  if (!Positioned) SyncOffset();
  ssize_t N;
  do {
    CountSystemCall(Positioned ? TSystemCall::Pread : TSystemCall::Read);
    N = Positioned ? ::pread(FHandle, Buffer, static_cast<std::size_t>(Count), FPosition)
                   : ::read(FHandle, Buffer, static_cast<std::size_t>(Count));
  } while (N < 0 && errno == EINTR);
  if (N <= 0) return 0;
  FPosition += N;
  return N;
}

std::int64_t TFileStream::Write(const void* Buffer, std::int64_t Count) {
  if (Count <= 0) return 0;
  // As Read: after a seek, positioned writes, and the descriptor's offset left to move later.
  const bool Positioned = FSeekPending && FPositionKnown;
  if (!Positioned) SyncOffset();
  // write() may move fewer bytes than asked (a signal, a full pipe); carry on until the whole
  // count is written or the system reports a real failure.
  const char* Bytes = static_cast<const char*>(Buffer);
  std::int64_t Done = 0;
  AtKillPoint(FHandle, Buffer, Count, Positioned ? FPosition : -1);
  while (Done < Count) {
    CountSystemCall(Positioned ? TSystemCall::Pwrite : TSystemCall::Write);
    const ssize_t N = Positioned
                          ? ::pwrite(FHandle, Bytes + Done, static_cast<std::size_t>(Count - Done),
                                     FPosition + Done)
                          : ::write(FHandle, Bytes + Done, static_cast<std::size_t>(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += N;
  }
  FPosition += Done;
  RenewWriteStamp();
  return Done;
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  if (!FPositionKnown) {
    SyncOffset();
    CountSystemCall(TSystemCall::Lseek);
    const off_t Current = ::lseek(FHandle, 0, SEEK_CUR);
    if (Current < 0) return -1;  // a pipe or a terminal: no position
    FPosition = Current;
    struct stat Info;
    CountSystemCall(TSystemCall::Fstat);
    FPositionKnown = ::fstat(FHandle, &Info) == 0 && S_ISREG(Info.st_mode);
  }
  std::int64_t Base = 0;
  if (Origin == soCurrent) Base = FPosition;
  if (Origin == soEnd) {
    struct stat Info;
    CountSystemCall(TSystemCall::Fstat);
    if (::fstat(FHandle, &Info) != 0) return -1;
    Base = Info.st_size;
  }
  // As lseek: a position before the start is refused and the position stays.
  if (Offset < 0 && Base + Offset < 0) return -1;
  if (Base + Offset != FPosition) {
    FPosition = Base + Offset;
    FSeekPending = true;
  }
  return FPosition;
}

std::int64_t TFileStream::Size() {
  struct stat Info;
  CountSystemCall(TSystemCall::Fstat);
  if (::fstat(FHandle, &Info) != 0) return TStream::Size();
  return Info.st_size;
}

void TFileStream::SetSize(std::int64_t NewSize) {
  if (NewSize >= 0) {
    AtKillPoint(FHandle, nullptr, 0, 0);
    CountSystemCall(TSystemCall::Ftruncate);
  }
  if (NewSize < 0 || ::ftruncate(FHandle, NewSize) != 0) {
    throw EStreamError("Cannot set the size of file \"" + UnicodeToUtf8(FFileName) + "\". " +
                       ReasonText(NewSize < 0 ? EINVAL : errno));
  }
  RenewWriteStamp();
  if (Seek(0, soCurrent) > NewSize) Seek(0, soEnd);
}

}  // namespace Platform
