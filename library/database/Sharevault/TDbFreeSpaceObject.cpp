#include "Sharevault/TDbFreeSpaceObject.h"

#include <cstring>

#include "Platform/Clock.h"
#include "Platform/PositionedIO.h"
#include "Platform/RangeLockPoll.h"
#include "Sharevault/BlockSweeps.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/ReadAheadReader.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

namespace {

// A stack that ever held more than this many blocks is rescanned whenever it runs dry.
constexpr int OverloadCount = 10;
// A single-size scan collects this many blocks at a time.
constexpr int ScanBatch = 11;
// A dry stack older than this (30 minutes) is rescanned.
constexpr double StaleDays = 1.0 / 48;

std::uint32_t Word32(const std::uint8_t* Bytes) {
  return static_cast<std::uint32_t>(Bytes[0]) | (static_cast<std::uint32_t>(Bytes[1]) << 8) |
         (static_cast<std::uint32_t>(Bytes[2]) << 16) |
         (static_cast<std::uint32_t>(Bytes[3]) << 24);
}

std::function<void()>& ScanHook() {
  static std::function<void()> Hook;
  return Hook;
}

}  // namespace

void TDbFreeSpaceObject::SetScanHook(std::function<void()> Hook) { ScanHook() = std::move(Hook); }

void TCacheOfFreeData::Push(Platform::TDateTime Stamp, const TFreeDataRecord& Record) {
  FStack.push_back(Record);
  FOverloaded = FOverloaded || static_cast<int>(FStack.size()) > OverloadCount;
  FLastAdded = Stamp;
}

bool TCacheOfFreeData::Pop(TFreeDataRecord& Record) {
  if (FStack.empty()) return false;
  Record = FStack.back();
  FStack.pop_back();
  return true;
}

std::int64_t TCacheOfFreeData::NextLocation(TKVMultiUserDBObjectFile& /*Db*/,
                                            Platform::TFileStream& DataFile, std::int32_t ObjectNo,
                                            const TBlockContent& Content) {
  TFreeDataRecord Record;
  while (Pop(Record)) {
    const std::int64_t Header = Record.Location - BlockHeaderSize;
    if (Header < 8 || Content.Size > static_cast<std::int64_t>(Record.Allocation) - BlockHeaderSize)
      continue;
    // The check and the claim are one step for every process: under the range lock of the
    // whole block, whose header a release and every other claim of it lock as well, and
    // whose payload a reader locks.
    Platform::TPolledRangeLock Lock(DataFile.Handle(), static_cast<std::uint64_t>(Header),
                                    Record.Allocation, Platform::TRangeLockKind::Exclusive,
                                    EngineConfig().LockPoll);
    if (!Lock.Locked()) continue;
    std::uint8_t Words[8] = {};
    if (Platform::ReadAt(DataFile, Record.Location - 8, Words, 8) != 8) continue;
    if (Word32(Words + 4) != 0 || Word32(Words) != Record.Allocation) continue;
    // The stream goes in before the owner's number: a free block still holds the bytes of
    // the object that had it last, and a process killed between a claim and the stream's
    // write would leave those bytes under the new owner's number, where a rebuild of the
    // prime index from the blocks takes them for the new owner's. Killed before the claim,
    // the block is still free, whatever of the stream reached it.
    if (Content.Size > 0 &&
        Platform::WriteAt(DataFile, Record.Location, Content.Bytes, Content.Size) != Content.Size)
      continue;
    std::uint8_t Claim[4];
    for (int I = 0; I < 4; ++I)
      Claim[I] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(ObjectNo) >> (8 * I));
    if (Platform::WriteAt(DataFile, Record.Location - 4, Claim, 4) != 4) continue;
    return Record.Location;
  }
  return 0;
}

TDbFreeSpaceObject::TDbFreeSpaceObject(TKVMultiUserDBObjectFile* ADB,
                                       Platform::TFileStream* AFileStream)
    : FDb(ADB), FDbFile(AFileStream) {
  BuildList(0);
}

TCacheOfFreeData* TDbFreeSpaceObject::CacheOf(std::uint32_t PayloadSize) {
  auto Found = FListOfBlocks.find(PayloadSize);
  return Found == FListOfBlocks.end() ? nullptr : Found->second.get();
}

bool TDbFreeSpaceObject::Due(const TCacheOfFreeData& Cache) const {
  return Cache.Overloaded() || Cache.LastAdded() < Platform::Now() - StaleDays;
}

std::int64_t TDbFreeSpaceObject::ExistingFree(std::uint32_t PayloadSize, std::int32_t ObjectNo,
                                              bool MayScan, const TBlockContent& Content) {
  if (FDbFile == nullptr) return 0;
  TCacheOfFreeData* Cache = CacheOf(PayloadSize);
  if (Cache == nullptr) {
    if (!MayScan) {
      FWanted.insert(PayloadSize);
      return 0;
    }
    const Platform::TDateTime Now = Platform::Now();
    Cache = (FListOfBlocks[PayloadSize] = std::make_unique<TCacheOfFreeData>(Now)).get();
    BuildList(PayloadSize);
  }
  std::int64_t Found = Cache->NextLocation(*FDb, *FDbFile, ObjectNo, Content);
  if (Found == 0 && Due(*Cache)) {
    if (!MayScan) {
      FWanted.insert(PayloadSize);
      return 0;
    }
    BuildList(PayloadSize);
    Found = Cache->NextLocation(*FDb, *FDbFile, ObjectNo, Content);
  }
  return Found;
}

void TDbFreeSpaceObject::Prepare() {
  std::set<std::uint32_t> Wanted;
  Wanted.swap(FWanted);
  for (const std::uint32_t Size : Wanted) {
    TCacheOfFreeData* Cache = CacheOf(Size);
    if (Cache == nullptr) {
      FListOfBlocks[Size] = std::make_unique<TCacheOfFreeData>(Platform::Now());
    } else if (Cache->Count() > 0 || !Due(*Cache)) {
      continue;  // blocks this process freed meanwhile come first
    }
    BuildList(Size);
  }
}

void TDbFreeSpaceObject::AddFreeSpaceObject(std::uint32_t PayloadSize,
                                            const TFreeDataRecord& Record) {
  std::unique_ptr<TCacheOfFreeData>& Cache = FListOfBlocks[PayloadSize];
  if (!Cache) Cache = std::make_unique<TCacheOfFreeData>(FFreeListBuild);
  Cache->Push(FFreeListBuild, Record);
}

bool TDbFreeSpaceObject::AllFull() const {
  if (FListOfBlocks.size() <= 9) return false;
  for (const auto& Entry : FListOfBlocks) {
    if (!Entry.second->Overloaded()) return false;
  }
  return true;
}

bool TDbFreeSpaceObject::ReadHeaderLocked(std::int64_t Position, std::uint8_t (&Words)[12]) {
  Platform::TPolledRangeLock Read(FDbFile->Handle(), static_cast<std::uint64_t>(Position - 4),
                                  BlockHeaderSize, Platform::TRangeLockKind::Shared,
                                  EngineConfig().LockPoll);
  return Read.Locked() && Platform::ReadAt(*FDbFile, Position, Words, 12) >= 4;
}

void TDbFreeSpaceObject::BuildList(std::uint32_t PayloadSize) {
  if (FDbFile == nullptr) return;
  FFreeListBuild = Platform::Now();
  // The end as it is now: blocks appended while the scan runs are not its business, and a
  // header still being written must not be taken for damage.
  const std::int64_t Length = FDbFile->Size();
  const std::int64_t Limit = Length > BlockHeaderSize ? Length - BlockHeaderSize : Length;
  TFileStreamReader File(*FDbFile);
  TReadAheadReader Headers(File, Length);
  std::int64_t Position = 12;
  int Found = 0;
  while (Position <= Limit) {
    if (ScanHook()) ScanHook()();
    std::uint8_t Words[12] = {};
    if (Headers.ReadAt(Position, Words, 12) < 4) return;
    if (Word32(Words) != 0 || !IsAValidAllocationBlk(Word32(Words + 4))) {
      if (!ReadHeaderLocked(Position, Words)) return;
    }
    if (Word32(Words) != 0) return;
    const std::uint32_t L = Word32(Words + 4);
    const std::uint32_t Owner = Word32(Words + 8);
    if (!IsAValidAllocationBlk(L)) {
      // A length no block can have: stepping by it would walk into the middle of other
      // blocks (or nowhere, for 0). The free blocks past it stay unknown; new blocks append.
      FDb->LogAMessage("Zero Allocation in TDbFreeSpaceObject.BuildList >> Use Stowbench Pack");
      FDb->LogErrorBlkData(Position - 4, Position + BlockHeaderSize);
      return;
    }
    if (Owner == 0 && (PayloadSize == 0 || L == PayloadSize + BlockHeaderSize)) {
      AddFreeSpaceObject(L - BlockHeaderSize, TFreeDataRecord{Position + 12, L});
      if (++Found % ScanBatch == 0 && (PayloadSize != 0 || AllFull())) return;
    }
    Position += L;
  }
}

}  // namespace Sharevault
