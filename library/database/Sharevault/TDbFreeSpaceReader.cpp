#include "Sharevault/TDbFreeSpaceReader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Sharevault/DataBlocks.h"

namespace Sharevault {

namespace {

std::uint32_t HeaderWord(const std::uint8_t* Bytes) {
  return static_cast<std::uint32_t>(Bytes[0]) | (static_cast<std::uint32_t>(Bytes[1]) << 8) |
         (static_cast<std::uint32_t>(Bytes[2]) << 16) |
         (static_cast<std::uint32_t>(Bytes[3]) << 24);
}

// Counts the forks of this process: a child sees a count its readers were not made under.
std::atomic<unsigned> ForkGeneration{0};

// A fork taken while a reader's thread is inside the allocator, or starting or ending, can
// leave the allocator's lock held for ever in the child, which has no such thread to let it
// go: glibc's allocator is made safe across a fork, the sanitizers' allocators are not. A
// reader's thread allocates and frees only holding ForkGate, and is started and joined under
// it; a fork waits for it. Outside it the thread makes nothing either, not even a static at its
// first use (whose destructor, registered to run at exit, may take a new block of the exit list):
// the hooks it runs there are made before main.
//
// A semaphore, not a mutex: the owner shuts the gate to start a thread and the thread opens it
// once it has started, so that the owner goes on without waiting for the thread to be run. On
// a busy machine the scheduler may put a new thread's first run off by a whole period of its
// queue (milliseconds), which the owner's first new object would otherwise wait out; a fork
// waits for it instead.
//
// A POSIX semaphore, made with the fork handlers (before a reader's first use of it), not the
// standard library's std::binary_semaphore: that one (GCC 12) sleeps, once done spinning, on
// the count it read before spinning, which may be the open one: a waiter whose gate a fork shuts
// and opens again while it spins sleeps on for ever.
sem_t ForkGate;

void ShutForkGate() {
  while (::sem_wait(&ForkGate) != 0 && errno == EINTR) {
  }
}

void OpenForkGate() { ::sem_post(&ForkGate); }

// The gate shut for a scope.
class TGateShut {
 public:
  TGateShut() { ShutForkGate(); }
  ~TGateShut() { OpenForkGate(); }
  TGateShut(const TGateShut&) = delete;
  TGateShut& operator=(const TGateShut&) = delete;
};

void BeforeFork() { ShutForkGate(); }
void AfterForkInParent() { OpenForkGate(); }
void AfterForkInChild() {
  ForkGeneration.fetch_add(1, std::memory_order_relaxed);
  OpenForkGate();
}

unsigned CurrentForkGeneration() {
  static const bool Registered = [] {
    ::sem_init(&ForkGate, 0, 1);
    return ::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild) == 0;
  }();
  (void)Registered;
  return ForkGeneration.load(std::memory_order_relaxed);
}

// The most blocks one window of Bytes can hold: the smallest block is the smallest payload
// with its header.
std::size_t MostBlocksIn(std::int64_t Bytes) {
  return static_cast<std::size_t>(Bytes / (SizeBlks[0] + BlockHeaderSize)) + 1;
}

std::int64_t DataFileLength(int Fd) {
  struct stat Info;
  return ::fstat(Fd, &Info) == 0 ? static_cast<std::int64_t>(Info.st_size) : -1;
}

std::int64_t ReadHeadersAt(int Fd, std::uint8_t* Buffer, std::int64_t Count, std::int64_t Offset) {
  ssize_t N;
  do {
    N = ::pread(Fd, Buffer, static_cast<std::size_t>(Count), Offset);
  } while (N < 0 && errno == EINTR);
  return N < 0 ? 0 : N;
}

}  // namespace

TWindowParse ReadFreeBlocks(const std::uint8_t* Window, std::int64_t Got, std::int64_t Position,
                            std::int64_t Length, std::vector<TFreeBlockAt>& Free,
                            std::size_t MaxFree, void (*Hook)()) {
  const std::int64_t Start = Position;
  TWindowParse Result;
  while (Position - Start + 12 <= Got) {
    if (Hook != nullptr) Hook();
    const std::uint8_t* Words = Window + (Position - Start);
    const std::uint32_t L = HeaderWord(Words + 4);
    if (HeaderWord(Words) != 0 || !IsAValidAllocationBlk(L)) {
      Result.Position = Position;
      Result.Stop = TPassStop::Damage;
      return Result;
    }
    // A block not yet whole in the file (being appended, or cut back by a full disk) is read
    // by a later pass over what was appended.
    if (Position - 4 + static_cast<std::int64_t>(L) > Length) {
      Result.Position = Position;
      Result.Stop = TPassStop::Reached;
      return Result;
    }
    if (HeaderWord(Words + 8) == 0 && Free.size() < MaxFree)
      Free.push_back(TFreeBlockAt{Position + 12, L});
    Position += L;
  }
  Result.Position = Position;
  // A read that came back short of the window wanted (a file cut meanwhile) ends it too.
  Result.Stop = Position - 4 >= Length || Got < 12 ? TPassStop::Reached : TPassStop::More;
  return Result;
}

TDbFreeSpaceReader::TDbFreeSpaceReader(int Fd, std::int64_t ReadSize, std::size_t MostFree,
                                       std::int64_t StartAt, void (*Hook)(),
                                       void (*ThreadHook)(TReaderPoint))
    : FFd(Fd),
      FWindowSize(ReadSize),
      FMaxFree(MostFree),
      FHook(Hook),
      FThreadHook(ThreadHook),
      FForkGeneration(CurrentForkGeneration()),
      FStartWanted(true),
      FStartAt(StartAt),
      FSoFar{{}, StartAt, 0, false, TPassStop::More} {
  // Taken here, so that the thread's reads and parses allocate nothing (no zero fill: the
  // reads fill the window).
  FWindow.reset(new std::uint8_t[static_cast<std::size_t>(FWindowSize)]);
  FFound.reserve(MostBlocksIn(FWindowSize));
  // The thread takes no signal meant for the process: its owner's threads keep them all.
  sigset_t All;
  sigset_t Before;
  sigfillset(&All);
  pthread_sigmask(SIG_SETMASK, &All, &Before);
  // Shut here and opened by the thread once it has started (see ForkGate), or here when no
  // thread could be started.
  ShutForkGate();
  try {
    FThread = std::thread([this] { Run(); });
  } catch (...) {
    OpenForkGate();
    pthread_sigmask(SIG_SETMASK, &Before, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &Before, nullptr);
}

TDbFreeSpaceReader::~TDbFreeSpaceReader() {
  {
    std::unique_lock<std::mutex> Lock(FMutex);
    FQuit = true;
    FWake.notify_one();
    // Its span's last hand-over may want the gate: it is shut only once the thread is past it
    // (or before it has begun: the thread then ends without a span).
    FEnded.wait(Lock, [this] { return !FRunning; });
  }
  // The thread's end, which frees what it started with, is under the gate (which a thread
  // not yet started opens first).
  const TGateShut Gate;
  FThread.join();
}

bool TDbFreeSpaceReader::Orphaned() const { return CurrentForkGeneration() != FForkGeneration; }

void TDbFreeSpaceReader::Start(std::int64_t Position) {
  {
    const std::lock_guard<std::mutex> Lock(FMutex);
    FStartWanted = true;
    FStartAt = Position;
    FSoFar.Free.clear();
    FSoFar.Position = Position;
    FSoFar.Ended = false;
    FSoFar.Stop = TPassStop::More;
  }
  FWake.notify_one();
}

void TDbFreeSpaceReader::MoveSoFar(TSpanSoFar& So) {
  So.Free.swap(FSoFar.Free);
  So.Position = FSoFar.Position;
  So.Length = FSoFar.Length;
  So.Ended = FSoFar.Ended;
  So.Stop = FSoFar.Stop;
}

bool TDbFreeSpaceReader::Take(TSpanSoFar& So) {
  So.Free.clear();
  // The thread holds the lock only to hand over, but may be put off the processor while it
  // does: the owner, which may hold the register lock, takes the blocks at a later step.
  const std::unique_lock<std::mutex> Lock(FMutex, std::try_to_lock);
  if (!Lock.owns_lock()) return false;
  MoveSoFar(So);
  return true;
}

void TDbFreeSpaceReader::WaitForEnd(TSpanSoFar& So) {
  So.Free.clear();
  std::unique_lock<std::mutex> Lock(FMutex);
  FEnded.wait(Lock, [this] { return FSoFar.Ended; });
  MoveSoFar(So);
}

void TDbFreeSpaceReader::Run() {
  if (FThreadHook != nullptr) FThreadHook(TReaderPoint::Starting);
  // Started: the gate its owner shut for the start is opened.
  OpenForkGate();
  std::unique_lock<std::mutex> Lock(FMutex);
  FRunning = true;
  if (FThreadHook != nullptr) FThreadHook(TReaderPoint::Holding);
  for (;;) {
    FWake.wait(Lock, [this] { return FQuit || FStartWanted; });
    if (FQuit) {
      FRunning = false;
      FEnded.notify_all();
      return;
    }
    FStartWanted = false;
    std::int64_t Position = FStartAt;
    Lock.unlock();
    const std::int64_t Length = DataFileLength(FFd);
    TPassStop Stop = TPassStop::More;
    bool Quit = false;
    do {
      const std::int64_t Want = Length < 0 ? 0 : std::min(FWindowSize, Length - Position);
      if (Want < 12) {
        Stop = TPassStop::Reached;  // at the end, or a header not yet whole
      } else {
        // FFound holds room for every block of a window: the parse allocates nothing, so
        // it runs outside the gate (a test's hook may hold it there).
        const std::int64_t Got = ReadHeadersAt(FFd, FWindow.get(), Want, Position);
        const TWindowParse Parse =
            ReadFreeBlocks(FWindow.get(), Got, Position, Length, FFound, FMaxFree, FHook);
        Position = Parse.Position;
        Stop = Parse.Stop;
      }
      const TGateShut Gate;
      Lock.lock();
      if (FThreadHook != nullptr) FThreadHook(TReaderPoint::Holding);
      Quit = FQuit;
      const std::size_t Room = FMaxFree - std::min(FMaxFree, FSoFar.Free.size());
      FSoFar.Free.insert(
          FSoFar.Free.end(), FFound.begin(),
          FFound.begin() + static_cast<std::ptrdiff_t>(std::min(Room, FFound.size())));
      FSoFar.Position = Position;
      FSoFar.Length = Length;
      if (Stop != TPassStop::More) {
        FSoFar.Stop = Stop;
        FSoFar.Ended = true;
        FEnded.notify_all();
      }
      Lock.unlock();
      FFound.clear();
    } while (Stop == TPassStop::More && !Quit);
    Lock.lock();
  }
}

}  // namespace Sharevault
