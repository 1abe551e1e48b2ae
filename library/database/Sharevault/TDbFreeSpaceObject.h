#pragma once
// The free-space cache of one database object: per payload size, a stack of free blocks that
// this process found by scanning the data file or freed itself. The cache is only a hint:
// every block is checked against the file, under the byte-range lock of the block, before
// it is claimed, so a block taken meanwhile by another process is simply dropped. A claimed
// block gets its new stream before its owner's number, so a block never carries a number
// over bytes that are not that object's (a freed block keeps its last owner's stream).
//
// The scan is one pass over the data file per process, from its head to its end, reading the
// block headers a window at a time without a lock per block, and learning the free blocks of
// every size there. A step of the pass is taken before a new object asks for its number and
// before a save looks for a block of its own; a long span of the file is read by a thread of
// the cache's own (TDbFreeSpaceReader.h), so that no operation waits for the pass, however
// large the file: a step only takes in the blocks the thread has found so far. Until the pass
// has passed a free block, a block of its size is appended. A short span (all of a small
// file, or what others appended since the pass reached the end) is read by the step itself in
// one window, as starting the thread costs more than that read. Nothing reads while this process
// holds the register lock (every other process's new object waits for that lock): a step
// there only takes in what the thread found. Once the pass has reached the end, it follows
// only what others appended since, as it comes to a batch; a block this process appends right
// at the pass's end is passed without a read. A pass that ended and began more than 30 minutes
// ago starts again from the head of the file, for the blocks other processes freed behind it.
//
// A header that reads as damage is read again under its range lock, which a writer of it holds,
// by a step (never by the thread); a block that does not lie whole within the file yet is left
// for a later look. A pass stops at a block header that is not valid (logged: the file needs a
// pack) until the next pass.
// Ownership: the cache owns its stacks and records; the database and its data file are not
// owned; the reader thread, when started, is stopped and joined at destruction. Threads: as
// its database (the reader thread touches none of the cache's state).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Platform/DateTime.h"
#include "Platform/TFileStream.h"
#include "Platform/TObject.h"
#include "Sharevault/TDbFreeSpaceReader.h"

namespace Sharevault {

class TKVMultiUserDBObjectFile;

// One free block: its payload offset and its block length word.
struct TFreeDataRecord {
  std::int64_t Location = 0;
  std::uint32_t Allocation = 0;
};

// The stream a claimed block is to hold, written into it before the block takes its owner's
// number (none: Size 0).
struct TBlockContent {
  const void* Bytes = nullptr;
  std::int64_t Size = 0;
};

// The free blocks of one size, in the order they were learnt. Each process takes them from a
// place of its own: the first take, and every take after a block was found claimed by another
// process, starts at a place drawn from the process id and a counter, and the takes after it go
// on down from there. Every process learns the same blocks in the same order; taken from the
// same end, each claim would first meet, one by one, every block the others claimed since.
// Taken from places of their own, processes meet only where one comes to the stretch another
// has taken, and move elsewhere then. Known is the set of payload offsets on every stack of its
// cache (not owned): a block is on one stack at most once.
class TCacheOfFreeData {
 public:
  explicit TCacheOfFreeData(std::unordered_set<std::int64_t>& Known) : FKnown(Known) {}

  void Push(const TFreeDataRecord& Record);
  // The next block to try, taken off the stack; false when empty.
  bool Pop(TFreeDataRecord& Record);
  // Claims the first block on the stack that is still free and of its length, for
  // ObjectNo, with Content written at its payload's start before the block takes ObjectNo's
  // number; its payload offset, or 0 when none is left. Every popped record is dropped.
  // Held, when given, is called once a block is held under its range lock and found free,
  // before anything is written into it (no other process can claim it then); from there on
  // no other block is tried, and a failed write raises.
  std::int64_t NextLocation(Platform::TFileStream& DataFile, std::int32_t ObjectNo,
                            const TBlockContent& Content = {},
                            const std::function<void()>& Held = {});
  int Count() const { return static_cast<int>(FLive); }

 private:
  // Where the next take starts: the entry below the last one taken, or (NoPlace) a new place.
  static constexpr std::size_t NoPlace = static_cast<std::size_t>(-1);
  void MoveElsewhere() { FCursor = NoPlace; }
  // Drops the holes (entries with Location 0) once they are as many as a quarter of the
  // entries, keeping the order and the place of the next take.
  void Compact();

  std::unordered_set<std::int64_t>& FKnown;
  // Entries taken lie on as holes until the next compaction.
  std::vector<TFreeDataRecord> FStack;
  std::size_t FLive = 0;
  std::size_t FCursor = NoPlace;
  std::uint64_t FDraws = 0;
};

class TDbFreeSpaceObject : public Platform::TObject {
  KV_CLASS(TDbFreeSpaceObject, Platform::TObject)

 public:
  // Reads nothing yet: the pass begins with the first step.
  TDbFreeSpaceObject(TKVMultiUserDBObjectFile* ADB, Platform::TFileStream* AFileStream);
  ~TDbFreeSpaceObject() override;

  // A free block of exactly PayloadSize claimed for ObjectNo, holding Content; its payload
  // offset, or 0. One step of the pass is taken first, which reads nothing without MayScan
  // (the register lock is held). Held as for TCacheOfFreeData::NextLocation.
  std::int64_t ExistingFree(std::uint32_t PayloadSize, std::int32_t ObjectNo, bool MayScan = true,
                            const TBlockContent& Content = {},
                            const std::function<void()>& Held = {});
  // One step of the pass (see the head of this file).
  void Prepare();
  // A block this process freed.
  void AddFreeSpaceObject(std::uint32_t PayloadSize, const TFreeDataRecord& Record);
  // A block of Length this process appended at At (its first byte): passed without a read
  // when the pass stands right there.
  void Appended(std::int64_t At, std::uint32_t Length);
  // One step of the pass: takes in what the reader thread found, and with MayRead goes on
  // reading (or hands the rest to the thread); true when it learnt of a free block.
  bool BuildList(bool MayRead = true);
  TCacheOfFreeData* CacheOf(std::uint32_t PayloadSize);
  // Where the pass stands: the offset of the next block it reads (the file's end once it has
  // read every block).
  std::int64_t Scanned() const { return FScanned - 4; }
  bool PassDone() const { return FPassDone; }
  // The reader thread has a span of the pass that a step has not taken in whole yet.
  bool Reading() const { return FReading; }
  // Test seam: waits for the reader thread's span to end and takes in what it found, so that
  // a test sees the pass at a point it knows.
  void WaitForReader();

  // Test seam: runs at each block header a scan reads (none unless a test sets one).
  static void SetScanHook(std::function<void()> Hook);
  // Test seam: runs at the reader thread's points (none unless a test sets one).
  static void SetReaderHook(std::function<void(TReaderPoint)> Hook);

 private:
  // The header words (zero flag, length, owner) at Position, read under the range lock a
  // writer of that header holds: a header read through the window that looked damaged may
  // have been in the middle of a write. False when it cannot be read.
  bool ReadHeaderLocked(std::int64_t Position, std::uint8_t (&Words)[12]);
  void Add(std::uint32_t PayloadSize, const TFreeDataRecord& Record);
  // Takes in the blocks the reader found so far and where it stands, unless it is handing
  // them over just now; true when any.
  bool TakeFromReader();
  // Takes in the blocks and the standing of the span taken into FSpan; true when any.
  bool TakeInSpan();
  // Hands the pass from where it stands to the reader thread; false when none can be started.
  bool StartReader();
  // Reads one window from where the pass stands, the file being Length bytes long.
  bool ReadWindowHere(std::int64_t Length);
  // The header where the pass stands, which read as damage, read again under its range lock:
  // passed when valid, the pass stopped when not. False when it could not be read now.
  bool CheckHeader();
  void TakeIn(const std::vector<TFreeBlockAt>& Found);

  TKVMultiUserDBObjectFile* FDb;
  Platform::TFileStream* FDbFile;
  std::map<std::uint32_t, std::unique_ptr<TCacheOfFreeData>> FListOfBlocks;
  // Every payload offset on a stack.
  std::unordered_set<std::int64_t> FKnown;
  // When the pass began (0: none has).
  Platform::TDateTime FFreeListBuild = 0;
  // The zero flag of the next block the pass reads (4 past the block's first byte).
  std::int64_t FScanned = 12;
  // The largest end of the data file this process has seen.
  std::int64_t FEndSeen = 0;
  // The pass has read every block up to the end it last saw, or stopped at damage.
  bool FPassDone = false;
  bool FStopped = false;
  // The header where the pass stands read as damage; it is read again under its lock.
  bool FCheckHeader = false;
  // A span of the pass is with the reader thread (FScanned: where it stood at the last take).
  bool FReading = false;
  // No thread could be started: every step reads a window itself.
  bool FNoReader = false;
  // The window a step reads itself, taken when first needed (no zero fill), and its size.
  std::unique_ptr<std::uint8_t[]> FWindow;
  std::int64_t FWindowBytes = 0;
  std::vector<TFreeBlockAt> FFound;
  TSpanSoFar FSpan;
  std::unique_ptr<TDbFreeSpaceReader> FReader;
};

}  // namespace Sharevault
