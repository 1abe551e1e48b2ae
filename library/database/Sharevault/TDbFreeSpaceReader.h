#pragma once
// The reading half of the free-space pass (see TDbFreeSpaceObject.h): the block headers of the
// data file, read a window at a time without a lock, and the free blocks among them.
//
// ReadFreeBlocks parses one window read by its caller. TDbFreeSpaceReader reads a span of the
// file (from a block to the file's end as it stands when the span starts) on a thread of its
// own and hands over what it found as it goes, so that a long pass costs its owner's
// operations nothing: the owner takes the blocks found so far at each of its steps, without
// waiting. The thread's reads are plain pread and fstat on the data file's descriptor, not
// counted among the platform's calls (they belong to no operation), and the thread writes,
// locks and logs nothing: a header that reads as damage ends the span there, for the owner to
// read again under the header's range lock.
//
// Ownership: the reader owns its thread and what it found until it is taken; the file is not
// owned and stays open until the reader is destroyed, which stops and joins the thread.
// Threads: one owner thread calls every member; the reader's own thread only reads the file.
// The thread allocates only under a gate that a fork of the process waits for (the sanitizers'
// allocators are not made safe across a fork), and starts and ends under it too; the owner
// waits for neither (the gate shut for the thread's start is opened by the thread).
// A process forked from the owner's has no reader thread: there the reader is orphaned (see
// Orphaned) and must be given up without a call, as its lock may have been held at the fork.
// Throws std::system_error from the constructor when no thread can be started.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Sharevault {

// A free block a pass read: its payload offset and its block length word.
struct TFreeBlockAt {
  std::int64_t Location = 0;
  std::uint32_t Allocation = 0;
};

// How a pass's read stopped.
enum class TPassStop {
  More,     // at the window's end: more blocks follow
  Reached,  // every whole block up to the file's length is read (a block not yet whole waits)
  Damage,   // at a header that reads as damage: to be read again under its range lock
};

struct TWindowParse {
  // The zero flag of the next block to read (4 past its first byte).
  std::int64_t Position = 0;
  TPassStop Stop = TPassStop::More;
};

// The headers in Window (Got bytes of the file read from its byte Position), the block at
// Position first, up to a file of Length bytes: the free blocks are appended to Free while it
// holds fewer than MaxFree. Runs Hook (when set) at each header.
TWindowParse ReadFreeBlocks(const std::uint8_t* Window, std::int64_t Got, std::int64_t Position,
                            std::int64_t Length, std::vector<TFreeBlockAt>& Free,
                            std::size_t MaxFree, void (*Hook)());

// The points of the reader thread where a test's hook runs.
enum class TReaderPoint {
  Starting,  // started, before it opens the fork gate shut for its start
  Holding,   // holding the reader's lock: once started, and at each hand-over
};

// What a span has come to, taken by its owner.
struct TSpanSoFar {
  std::vector<TFreeBlockAt> Free;
  // The zero flag of the next block the span reads, and the file's length it reads up to.
  std::int64_t Position = 0;
  std::int64_t Length = 0;
  // The span has ended, and how: Reached or Damage.
  bool Ended = false;
  TPassStop Stop = TPassStop::More;
};

class TDbFreeSpaceReader {
 public:
  // Reads through Fd (not owned), ReadSize bytes per read; holds at most MostFree found blocks
  // not yet taken; runs Hook (when set) at each header, and ThreadHook (when set) at each of
  // the thread's points, both on the thread and mostly outside the gate: neither allocates nor
  // makes anything at its first run. Starts the thread on a span at the zero flag at StartAt (as
  // Start), without waiting for it to run.
  TDbFreeSpaceReader(int Fd, std::int64_t ReadSize, std::size_t MostFree, std::int64_t StartAt,
                     void (*Hook)(), void (*ThreadHook)(TReaderPoint) = nullptr);
  ~TDbFreeSpaceReader();
  TDbFreeSpaceReader(const TDbFreeSpaceReader&) = delete;
  TDbFreeSpaceReader& operator=(const TDbFreeSpaceReader&) = delete;

  // Starts a span at the zero flag at Position, to the file's length read then. Only when the
  // last span has ended and been taken.
  void Start(std::int64_t Position);
  // Moves what the span found since the last take into So (its Free emptied first), with where
  // it stands; never waits, neither for the span nor for the thread's hand-over: false (So as
  // it was, but for its Free) while the thread is handing over.
  bool Take(TSpanSoFar& So);
  // Waits until the span started last has ended, then takes as Take (a test's way to see the
  // pass done).
  void WaitForEnd(TSpanSoFar& So);
  // This process is not the one whose thread reads (a fork of it).
  bool Orphaned() const;

 private:
  void Run();
  // Under FMutex.
  void MoveSoFar(TSpanSoFar& So);

  const int FFd;
  const std::int64_t FWindowSize;
  const std::size_t FMaxFree;
  void (*const FHook)();
  void (*const FThreadHook)(TReaderPoint);
  const unsigned FForkGeneration;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FEnded;
  bool FQuit = false;
  bool FStartWanted;
  std::int64_t FStartAt;
  // The thread has started and not yet come to its end (waited for before the fork gate is
  // shut for its end).
  bool FRunning = false;
  TSpanSoFar FSoFar;
  // The thread's own: the window it reads into, and the free blocks of one window.
  std::unique_ptr<std::uint8_t[]> FWindow;
  std::vector<TFreeBlockAt> FFound;
  // Started last, once everything it reads stands, with every signal blocked.
  std::thread FThread;
};

}  // namespace Sharevault
