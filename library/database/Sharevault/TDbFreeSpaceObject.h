#pragma once
// The free-space cache of one database object: per payload size, a stack of free blocks that
// this process found by scanning the data file or freed itself. The cache is only a hint:
// every block is checked against the file, under the byte-range lock of the block, before
// it is claimed, so a block taken meanwhile by another process is simply dropped. A claimed
// block gets its new stream before its owner's number, so a block never carries a number
// over bytes that are not that object's (a freed block keeps its last owner's stream).
//
// A scan reads the block headers through large windows of the file, without a lock per block
// (a header that reads as damage is read again under its range lock, which a writer of it
// holds). It never runs while this process holds the register lock: every other process's new
// object waits for that lock. So the cache is built, and sizes due for a rescan are scanned,
// by Prepare before a new object's number is asked for; under the lock, a size with no cache
// yet or due again is left for the next Prepare, and the block is appended instead.
//
// A size's stack is due for a rescan when it runs dry and is older than 30 minutes, or when it
// ever held more than 10 blocks. A scan stops at the end the file had when the scan began,
// and at a block header that is not valid (logged: the file needs a pack).
// Ownership: the cache owns its stacks and records; the database and its data file are not
// owned. Threads: as its database.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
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

// The free blocks of one size, last pushed first out.
class TCacheOfFreeData {
 public:
  explicit TCacheOfFreeData(Platform::TDateTime ANow) : FLastAdded(ANow) {}

  void Push(Platform::TDateTime Stamp, const TFreeDataRecord& Record);
  // False when empty.
  bool Pop(TFreeDataRecord& Record);
  // Claims the first block on the stack that is still free and of its length, for
  // ObjectNo, with Content written at its payload's start before the block takes ObjectNo's
  // number; its payload offset, or 0 when none is left. Every popped record is dropped.
  std::int64_t NextLocation(TKVMultiUserDBObjectFile& Db, Platform::TFileStream& DataFile,
                            std::int32_t ObjectNo, const TBlockContent& Content = {});
  int Count() const { return static_cast<int>(FStack.size()); }
  bool Overloaded() const { return FOverloaded; }
  Platform::TDateTime LastAdded() const { return FLastAdded; }

 private:
  Platform::TDateTime FLastAdded;
  bool FOverloaded = false;
  std::vector<TFreeDataRecord> FStack;
};

class TDbFreeSpaceObject : public Platform::TObject {
  KV_CLASS(TDbFreeSpaceObject, Platform::TObject)

 public:
  // Scans the whole file at once.
  TDbFreeSpaceObject(TKVMultiUserDBObjectFile* ADB, Platform::TFileStream* AFileStream);

  // A free block of exactly PayloadSize claimed for ObjectNo, holding Content; its payload
  // offset, or 0. Without MayScan (the register lock is held) the file is not scanned: a size
  // that needs a scan is noted for Prepare, and 0 answered unless a block it holds already is
  // still free.
  std::int64_t ExistingFree(std::uint32_t PayloadSize, std::int32_t ObjectNo, bool MayScan = true,
                            const TBlockContent& Content = {});
  // Scans the sizes noted by ExistingFree since the last Prepare.
  void Prepare();
  void AddFreeSpaceObject(std::uint32_t PayloadSize, const TFreeDataRecord& Record);
  // True when more than 9 sizes have a stack and every stack is overloaded.
  bool AllFull() const;
  // Scans the file for free blocks of PayloadSize (0: of every size).
  void BuildList(std::uint32_t PayloadSize);
  TCacheOfFreeData* CacheOf(std::uint32_t PayloadSize);

  // Test seam: runs at each block header a scan reads (none unless a test sets one).
  static void SetScanHook(std::function<void()> Hook);

 private:
  // Whether the stack of PayloadSize is due for a rescan now that it ran dry.
  bool Due(const TCacheOfFreeData& Cache) const;
  // The header words (zero flag, length, owner) at Position, read under the range lock a
  // writer of that header holds: a header read through the window that looked damaged may
  // have been in the middle of a write. False when it cannot be read.
  bool ReadHeaderLocked(std::int64_t Position, std::uint8_t (&Words)[12]);

  TKVMultiUserDBObjectFile* FDb;
  Platform::TFileStream* FDbFile;
  std::map<std::uint32_t, std::unique_ptr<TCacheOfFreeData>> FListOfBlocks;
  Platform::TDateTime FFreeListBuild = 0;
  // Sizes to scan at the next Prepare.
  std::set<std::uint32_t> FWanted;
};

}  // namespace Sharevault
