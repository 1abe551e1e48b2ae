#include "Platform/FileStamp.h"

#include <sys/stat.h>

#include "Platform/SystemCallCounter.h"
#include "Platform/TFileStream.h"

namespace Platform {
namespace {

TFileStamp StampOf(const struct stat& Info) {
  TFileStamp Stamp;
  if (S_ISDIR(Info.st_mode)) return Stamp;
  Stamp.Exists = true;
  Stamp.ModifiedSeconds = static_cast<std::int64_t>(Info.st_mtim.tv_sec);
  Stamp.ModifiedNanoseconds = static_cast<std::int64_t>(Info.st_mtim.tv_nsec);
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
  if (::fstat(static_cast<int>(File.Handle()), &Info) != 0) return {};
  return StampOf(Info);
}

namespace {

bool MoveTimePast(TFileStream& File, TFileStamp Now, const TFileStamp& Before) {
  const int Fd = static_cast<int>(File.Handle());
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
  const TFileStamp Now = FileStampOf(File);
  if (!Before.Exists || !Now.Exists || Now.Device != Before.Device || Now.Inode != Before.Inode) {
    return true;
  }
  return MoveTimePast(File, Now, Before);
}

bool StampLaterThanReplaced(TFileStream& Replacement, const TFileStamp& Before) {
  const TFileStamp Now = FileStampOf(Replacement);
  if (!Before.Exists || !Now.Exists) return true;
  return MoveTimePast(Replacement, Now, Before);
}

}  // namespace Platform
