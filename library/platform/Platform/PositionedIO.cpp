#include "Platform/PositionedIO.h"

#include <atomic>
#include <cerrno>

#include <unistd.h>

#include "Platform/KillPoint.h"
#include "Platform/SystemCallCounter.h"

namespace Platform {

namespace {

std::atomic<TReadAtObserver> ReadObserver{nullptr};

}  // namespace

void SetReadAtObserver(TReadAtObserver Observer) { ReadObserver.store(Observer); }

std::int64_t WritePageSize() {
  static const std::int64_t Page = [] {
    const long Size = ::sysconf(_SC_PAGESIZE);
    return Size > 0 ? static_cast<std::int64_t>(Size) : std::int64_t{4096};
  }();
  return Page;
}

std::int64_t ReadAt(TFileStream& File, std::int64_t Offset, void* Buffer, std::int64_t Count) {
  if (TReadAtObserver Observer = ReadObserver.load(std::memory_order_relaxed)) Observer(File);
  if (Offset < 0 || Count <= 0 || File.Handle() < 0) return 0;
  ssize_t N;
  do {
    CountSystemCall(TSystemCall::Pread);
    N = ::pread(static_cast<int>(File.Handle()), Buffer, static_cast<std::size_t>(Count), Offset);
  } while (N < 0 && errno == EINTR);
  return N < 0 ? 0 : N;
}

std::int64_t WriteAt(TFileStream& File, std::int64_t Offset, const void* Buffer,
                     std::int64_t Count) {
  if (Offset < 0 || Count <= 0 || File.Handle() < 0) return 0;
  File.RenewWriteStamp();
  AtKillPoint(static_cast<int>(File.Handle()), Buffer, Count, Offset);
  ssize_t N;
  do {
    CountSystemCall(TSystemCall::Pwrite);
    N = ::pwrite(static_cast<int>(File.Handle()), Buffer, static_cast<std::size_t>(Count), Offset);
  } while (N < 0 && errno == EINTR);
  return N < 0 ? 0 : N;
}

}  // namespace Platform
