#include "Platform/PositionedIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include <sys/uio.h>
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

std::int64_t WritePiecesAt(TFileStream& File, std::int64_t Offset,
                           const std::vector<std::string_view>& Pieces) {
  if (Offset < 0 || File.Descriptor() < 0) return 0;
  // A process armed to be killed at a write sees one write of the joined bytes, as it would
  // from one buffer: the step, and a torn or cut write, are the same.
  if (KillPointArmedNow()) {
    std::string Joined;
    for (const std::string_view Piece : Pieces) Joined.append(Piece);
    return WriteAt(File, Offset, Joined.data(), static_cast<std::int64_t>(Joined.size()));
  }
  File.RenewWriteStamp();
  constexpr std::size_t MaxPiecesPerCall = 1024;  // IOV_MAX on Linux
  std::vector<struct iovec> Vector;
  Vector.reserve(std::min(Pieces.size(), MaxPiecesPerCall));
  std::int64_t Done = 0;
  std::size_t Next = 0;    // the first piece not wholly written
  std::size_t NextAt = 0;  // bytes of it written already
  while (Next < Pieces.size()) {
    Vector.clear();
    for (std::size_t I = Next; I < Pieces.size() && Vector.size() < MaxPiecesPerCall; ++I) {
      const std::string_view Piece = I == Next ? Pieces[I].substr(NextAt) : Pieces[I];
      if (Piece.empty()) continue;
      Vector.push_back({const_cast<char*>(Piece.data()), Piece.size()});
    }
    if (Vector.empty()) break;
    ssize_t N;
    do {
      CountSystemCall(TSystemCall::Pwrite);
      // A positioned write moves no offset: the descriptor is not lent.
      N = ::pwritev(File.Descriptor(), Vector.data(), static_cast<int>(Vector.size()),
                    Offset + Done);
    } while (N < 0 && errno == EINTR);
    if (N <= 0) break;
    Done += N;
    // Steps over what was written: whole pieces, then part of one.
    auto Left = static_cast<std::size_t>(N);
    while (Next < Pieces.size() && Left >= Pieces[Next].size() - NextAt) {
      Left -= Pieces[Next].size() - NextAt;
      ++Next;
      NextAt = 0;
    }
    NextAt += Left;
  }
  return Done;
}

}  // namespace Platform
