#pragma once
// The free-space cache of one database object: per payload size, a stack of free blocks that
// this process found by scanning the data file or freed itself. The cache is only a hint:
// every block is checked against the file, under the byte-range lock of the block, before
// it is claimed, so a block taken meanwhile by another process is simply dropped. A claimed
// block gets its new stream before its owner's number, so a block never carries a number
// over bytes that are not that object's (a freed block keeps its last owner's stream).
//
// The scan is one pass over the data file per process, taken a window at a time: each step
// reads the block headers of one window (one system call) from where the last step stopped
// and learns the free blocks of every size there. A step is taken before a new object asks
// for its number and before a save looks for a block of its own (never while this process
// holds the register lock: every other process's new object waits for that lock), so no call
// waits for more than one window, whatever the size of the file. Until the pass has passed a
// free block, a block of its size is appended. Once the pass has reached the end, it follows
// only what others appended since, a window at a time; a block this process appends right at
// the pass's end is passed without a read. A pass that ended and began more than 30 minutes
// ago starts again from the head of the file, for the blocks other processes freed behind it.
//
// A step reads the headers without a lock per block (a header that reads as damage is read
// again under its range lock, which a writer of it holds); a block that does not lie whole
// within the file yet is left for a later step. A pass stops at a block header that is not
// valid (logged: the file needs a pack) until the next pass.
// Ownership: the cache owns its stacks and records; the database and its data file are not
// owned. Threads: as its database.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Platform/DateTime.h"
#include "Platform/TFileStream.h"
#include "Platform/TObject.h"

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

// The free blocks of one size, last pushed first out. Known is the set of payload offsets
// on every stack of its cache (not owned): a block is on one stack at most once.
class TCacheOfFreeData {
 public:
  explicit TCacheOfFreeData(std::unordered_set<std::int64_t>& Known) : FKnown(Known) {}

  void Push(const TFreeDataRecord& Record);
  // False when empty.
  bool Pop(TFreeDataRecord& Record);
  // Claims the first block on the stack that is still free and of its length, for
  // ObjectNo, with Content written at its payload's start before the block takes ObjectNo's
  // number; its payload offset, or 0 when none is left. Every popped record is dropped.
  std::int64_t NextLocation(Platform::TFileStream& DataFile, std::int32_t ObjectNo,
                            const TBlockContent& Content = {});
  int Count() const { return static_cast<int>(FStack.size()); }

 private:
  std::unordered_set<std::int64_t>& FKnown;
  std::vector<TFreeDataRecord> FStack;
};

class TDbFreeSpaceObject : public Platform::TObject {
  KV_CLASS(TDbFreeSpaceObject, Platform::TObject)

 public:
  // Reads nothing yet: the pass begins with the first step.
  TDbFreeSpaceObject(TKVMultiUserDBObjectFile* ADB, Platform::TFileStream* AFileStream);

  // A free block of exactly PayloadSize claimed for ObjectNo, holding Content; its payload
  // offset, or 0. With MayScan (the register lock is not held) one step of the pass is taken
  // first.
  std::int64_t ExistingFree(std::uint32_t PayloadSize, std::int32_t ObjectNo, bool MayScan = true,
                            const TBlockContent& Content = {});
  // One step of the pass (see the head of this file).
  void Prepare();
  // A block this process freed.
  void AddFreeSpaceObject(std::uint32_t PayloadSize, const TFreeDataRecord& Record);
  // A block of Length this process appended at At (its first byte): passed without a read
  // when the pass stands right there.
  void Appended(std::int64_t At, std::uint32_t Length);
  // Reads the headers of one window from where the pass stands; false when it read none.
  bool BuildList();
  TCacheOfFreeData* CacheOf(std::uint32_t PayloadSize);
  // Where the pass stands: the offset of the next block it reads (the file's end once it has
  // read every block).
  std::int64_t Scanned() const { return FScanned - 4; }
  bool PassDone() const { return FPassDone; }

  // Test seam: runs at each block header a scan reads (none unless a test sets one).
  static void SetScanHook(std::function<void()> Hook);

 private:
  // The header words (zero flag, length, owner) at Position, read under the range lock a
  // writer of that header holds: a header read through the window that looked damaged may
  // have been in the middle of a write. False when it cannot be read.
  bool ReadHeaderLocked(std::int64_t Position, std::uint8_t (&Words)[12]);
  void Add(std::uint32_t PayloadSize, const TFreeDataRecord& Record);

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
  std::vector<std::uint8_t> FWindow;
};

}  // namespace Sharevault
