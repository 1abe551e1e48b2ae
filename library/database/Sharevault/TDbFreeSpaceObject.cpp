#include "Sharevault/TDbFreeSpaceObject.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/PositionedIO.h"
#include "Platform/Process.h"
#include "Platform/RangeLockPoll.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

namespace {

// A pass that ended and began longer ago than this (30 minutes) starts again.
constexpr double StaleDays = 1.0 / 48;
// One read of the pass takes at most this much of the file (one system call).
constexpr std::int64_t WindowSize = 256 * 1024;
// A span of the pass up to this long is read by the step itself, in less time than the reader
// thread takes to start; a longer one goes to the thread.
constexpr std::int64_t NearSpan = 128 * 1024;
// Once the pass has reached the end, what others appended is read when it comes to this much.
constexpr std::int64_t TailBatch = 64 * 1024;
// The most free blocks the stacks hold at once; a pass passes further ones by.
constexpr std::size_t MaxKnown = 1 << 20;

std::uint32_t Word32(const std::uint8_t* Bytes) {
  return static_cast<std::uint32_t>(Bytes[0]) | (static_cast<std::uint32_t>(Bytes[1]) << 8) |
         (static_cast<std::uint32_t>(Bytes[2]) << 16) |
         (static_cast<std::uint32_t>(Bytes[3]) << 24);
}

// Made before main, not at its first use: the reader's thread runs it at each header outside
// the fork gate, where a first use would register its destructor to run at exit, which may
// allocate (a new block of the exit list) just as a fork copies the allocator's locks.
std::function<void()> ScanHook;

// Writes ObjectNo into the owner word of the block whose payload is at Location.
bool WriteClaim(Platform::TFileStream& DataFile, std::int64_t Location, std::int32_t ObjectNo) {
  std::uint8_t Claim[4];
  for (int I = 0; I < 4; ++I)
    Claim[I] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(ObjectNo) >> (8 * I));
  return Platform::WriteAt(DataFile, Location - 4, Claim, 4) == 4;
}

void RunScanHook() {
  if (ScanHook) ScanHook();
}

// Made before main too (see ScanHook).
std::function<void(TReaderPoint)> ReaderHook;

void RunReaderHook(TReaderPoint Point) {
  if (ReaderHook) ReaderHook(Point);
}

}  // namespace

void TDbFreeSpaceObject::SetScanHook(std::function<void()> Hook) { ScanHook = std::move(Hook); }

void TDbFreeSpaceObject::SetReaderHook(std::function<void(TReaderPoint)> Hook) {
  ReaderHook = std::move(Hook);
}

void TCacheOfFreeData::Push(const TFreeDataRecord& Record) {
  if (Record.Location == 0 || !FKnown.insert(Record.Location).second) return;
  FStack.push_back(Record);
  ++FLive;
}

bool TCacheOfFreeData::Pop(TFreeDataRecord& Record) {
  if (FLive == 0) return false;
  if (FCursor == NoPlace || FCursor >= FStack.size()) {
    // The process id and the number of places drawn so far, mixed (splitmix64) so that
    // processes of neighbouring ids, and the draws of one process, land far apart.
    std::uint64_t Z = (static_cast<std::uint64_t>(Platform::GetCurrentProcessId()) << 32) +
                      (++FDraws) * 0x9E3779B97F4A7C15ULL;
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBULL;
    Z ^= Z >> 31;
    FCursor = static_cast<std::size_t>(Z % FStack.size());
  }
  // Down from the place to the first entry not taken, round past the bottom to the top.
  while (FStack[FCursor].Location == 0) FCursor = FCursor == 0 ? FStack.size() - 1 : FCursor - 1;
  Record = FStack[FCursor];
  FStack[FCursor].Location = 0;
  --FLive;
  FKnown.erase(Record.Location);
  Compact();
  return true;
}

void TCacheOfFreeData::Compact() {
  while (!FStack.empty() && FStack.back().Location == 0) FStack.pop_back();
  if (FLive == 0) {
    FStack.clear();
    FCursor = NoPlace;
    return;
  }
  if (FCursor != NoPlace && FCursor >= FStack.size()) FCursor = FStack.size() - 1;
  const std::size_t Holes = FStack.size() - FLive;
  if (Holes < 64 || Holes * 4 < FStack.size()) return;
  // The next take starts at the top entry at or below the place, or round at the top.
  std::size_t Kept = 0;
  std::size_t AtOrBelow = 0;
  for (std::size_t I = 0; I < FStack.size(); ++I) {
    if (FStack[I].Location != 0) FStack[Kept++] = FStack[I];
    if (I == FCursor) AtOrBelow = Kept;
  }
  FStack.resize(Kept);
  if (FCursor != NoPlace) FCursor = AtOrBelow == 0 ? Kept - 1 : AtOrBelow - 1;
}

std::int64_t TCacheOfFreeData::NextLocation(Platform::TFileStream& DataFile, std::int32_t ObjectNo,
                                            const TBlockContent& Content,
                                            const std::function<void()>& Held) {
  TFreeDataRecord Record;
  while (Pop(Record)) {
    const std::int64_t Header = Record.Location - BlockHeaderSize;
    if (Header < 8 ||
        Content.Size > static_cast<std::int64_t>(Record.Allocation) - BlockHeaderSize) {
      MoveElsewhere();
      continue;
    }
    // The check and the claim are one step for every process: under the range lock of the
    // whole block, whose header a release and every other claim of it lock as well, and
    // whose payload a reader locks.
    Platform::TPolledRangeLock Lock(DataFile.Handle(), static_cast<std::uint64_t>(Header),
                                    Record.Allocation, Platform::TRangeLockKind::Exclusive,
                                    EngineConfig().LockPoll);
    if (!Lock.Locked()) {
      MoveElsewhere();
      continue;
    }
    std::uint8_t Words[8] = {};
    if (Platform::ReadAt(DataFile, Record.Location - 8, Words, 8) != 8) {
      MoveElsewhere();
      continue;
    }
    if (Word32(Words + 4) != 0 || Word32(Words) != Record.Allocation) {
      MoveElsewhere();
      continue;
    }
    if (Held) {
      Held();
      // Whoever is told the block is held counts on it: a write that fails now fails the claim.
      if ((Content.Size > 0 && Platform::WriteAt(DataFile, Record.Location, Content.Bytes,
                                                 Content.Size) != Content.Size) ||
          !WriteClaim(DataFile, Record.Location, ObjectNo))
        throw Platform::Exception("Why oh Why Write Junk");
      return Record.Location;
    }
    // The stream goes in before the owner's number: a free block still holds the bytes of
    // the object that had it last, and a process killed between a claim and the stream's
    // write would leave those bytes under the new owner's number, where a rebuild of the
    // prime index from the blocks takes them for the new owner's. Killed before the claim,
    // the block is still free, whatever of the stream reached it.
    if (Content.Size > 0 &&
        Platform::WriteAt(DataFile, Record.Location, Content.Bytes, Content.Size) != Content.Size) {
      MoveElsewhere();
      continue;
    }
    if (!WriteClaim(DataFile, Record.Location, ObjectNo)) {
      MoveElsewhere();
      continue;
    }
    return Record.Location;
  }
  return 0;
}

TDbFreeSpaceObject::TDbFreeSpaceObject(TKVMultiUserDBObjectFile* ADB,
                                       Platform::TFileStream* AFileStream)
    : FDb(ADB), FDbFile(AFileStream) {}

TDbFreeSpaceObject::~TDbFreeSpaceObject() {
  // In a fork of the process that started it, the reader has no thread to stop, and its lock
  // may have been held at the fork: it is left as it is.
  if (FReader && FReader->Orphaned()) static_cast<void>(FReader.release());
}

TCacheOfFreeData* TDbFreeSpaceObject::CacheOf(std::uint32_t PayloadSize) {
  auto Found = FListOfBlocks.find(PayloadSize);
  return Found == FListOfBlocks.end() ? nullptr : Found->second.get();
}

std::int64_t TDbFreeSpaceObject::ExistingFree(std::uint32_t PayloadSize, std::int32_t ObjectNo,
                                              bool MayScan, const TBlockContent& Content,
                                              const std::function<void()>& Held) {
  if (FDbFile == nullptr) return 0;
  BuildList(MayScan);
  TCacheOfFreeData* Cache = CacheOf(PayloadSize);
  return Cache != nullptr ? Cache->NextLocation(*FDbFile, ObjectNo, Content, Held) : 0;
}

void TDbFreeSpaceObject::Prepare() { BuildList(); }

void TDbFreeSpaceObject::Add(std::uint32_t PayloadSize, const TFreeDataRecord& Record) {
  if (FKnown.size() >= MaxKnown) return;
  std::unique_ptr<TCacheOfFreeData>& Cache = FListOfBlocks[PayloadSize];
  if (!Cache) Cache = std::make_unique<TCacheOfFreeData>(FKnown);
  Cache->Push(Record);
}

void TDbFreeSpaceObject::AddFreeSpaceObject(std::uint32_t PayloadSize,
                                            const TFreeDataRecord& Record) {
  Add(PayloadSize, Record);
}

void TDbFreeSpaceObject::Appended(std::int64_t At, std::uint32_t Length) {
  if (!FReading && !FCheckHeader && At == FScanned - 4 && FPassDone && !FStopped)
    FScanned += Length;
  FEndSeen = std::max(FEndSeen, At + static_cast<std::int64_t>(Length));
}

bool TDbFreeSpaceObject::ReadHeaderLocked(std::int64_t Position, std::uint8_t (&Words)[12]) {
  Platform::TPolledRangeLock Read(FDbFile->Handle(), static_cast<std::uint64_t>(Position - 4),
                                  BlockHeaderSize, Platform::TRangeLockKind::Shared,
                                  EngineConfig().LockPoll);
  return Read.Locked() && Platform::ReadAt(*FDbFile, Position, Words, 12) >= 12;
}

void TDbFreeSpaceObject::TakeIn(const std::vector<TFreeBlockAt>& Found) {
  for (const TFreeBlockAt& Block : Found)
    Add(Block.Allocation - BlockHeaderSize, TFreeDataRecord{Block.Location, Block.Allocation});
}

bool TDbFreeSpaceObject::TakeFromReader() {
  if (FReader->Orphaned()) {
    // A fork: the span is read again from where the last take left it, by a thread of its own.
    static_cast<void>(FReader.release());
    FReading = false;
    return false;
  }
  if (!FReader->Take(FSpan)) return false;
  return TakeInSpan();
}

bool TDbFreeSpaceObject::TakeInSpan() {
  TakeIn(FSpan.Free);
  FScanned = FSpan.Position;
  FEndSeen = std::max(FEndSeen, FSpan.Length);
  if (FSpan.Ended) {
    FReading = false;
    if (FSpan.Stop == TPassStop::Damage) {
      FCheckHeader = true;
    } else {
      FPassDone = true;
    }
  }
  return !FSpan.Free.empty();
}

void TDbFreeSpaceObject::WaitForReader() {
  if (!FReading) return;
  if (FReader->Orphaned()) {
    TakeFromReader();
    return;
  }
  FReader->WaitForEnd(FSpan);
  TakeInSpan();
}

bool TDbFreeSpaceObject::StartReader() {
  if (FNoReader) return false;
  if (FReader && FReader->Orphaned()) static_cast<void>(FReader.release());
  if (FReader) {
    FReader->Start(FScanned);
  } else {
    try {
      FReader =
          std::make_unique<TDbFreeSpaceReader>(static_cast<int>(FDbFile->Handle()), WindowSize,
                                               MaxKnown, FScanned, &RunScanHook, &RunReaderHook);
    } catch (const std::system_error&) {
      FNoReader = true;
      return false;
    }
  }
  FReading = true;
  return true;
}

bool TDbFreeSpaceObject::CheckHeader() {
  std::uint8_t Words[12];
  if (!ReadHeaderLocked(FScanned, Words)) return false;
  FCheckHeader = false;
  const std::uint32_t L = Word32(Words + 4);
  if (Word32(Words) != 0 || !IsAValidAllocationBlk(L)) {
    if (Word32(Words) == 0) {
      // A length no block can have: stepping by it would walk into the middle of other
      // blocks (or nowhere, for 0). The free blocks past it stay unknown; new blocks append.
      FDb->LogAMessage("Zero Allocation in TDbFreeSpaceObject.BuildList >> Use Stowbench Pack");
      FDb->LogErrorBlkData(FScanned - 4, FScanned + BlockHeaderSize);
    }
    FStopped = true;
    FPassDone = true;
    return true;
  }
  if (FScanned - 4 + static_cast<std::int64_t>(L) > FDbFile->Size()) {
    // Not whole yet: read again with what is appended after it.
    FPassDone = true;
    return true;
  }
  if (Word32(Words + 8) == 0) Add(L - BlockHeaderSize, TFreeDataRecord{FScanned + 12, L});
  FScanned += L;
  return true;
}

bool TDbFreeSpaceObject::ReadWindowHere(std::int64_t Length) {
  const std::int64_t Want = std::min(WindowSize, Length - FScanned);
  if (Want < 12) {
    FPassDone = true;  // a header not yet whole: read with what is appended after it
    return false;
  }
  if (Want > FWindowBytes) {
    FWindow.reset(new std::uint8_t[static_cast<std::size_t>(Want)]);
    FWindowBytes = Want;
  }
  const std::int64_t Got =
      std::max<std::int64_t>(0, Platform::ReadAt(*FDbFile, FScanned, FWindow.get(), Want));
  FFound.clear();
  const TWindowParse Parse =
      ReadFreeBlocks(FWindow.get(), Got, FScanned, Length, FFound, MaxKnown, &RunScanHook);
  TakeIn(FFound);
  FScanned = Parse.Position;
  if (Parse.Stop == TPassStop::Reached) FPassDone = true;
  if (Parse.Stop == TPassStop::Damage) {
    FCheckHeader = true;
    CheckHeader();
  }
  return !FFound.empty();
}

bool TDbFreeSpaceObject::BuildList(bool MayRead) {
  if (FDbFile == nullptr) return false;
  const Platform::TDateTime Now = Platform::Now();
  if (FFreeListBuild == 0) FFreeListBuild = Now;
  bool Learnt = false;
  if (FReading) {
    Learnt = TakeFromReader();
    if (FReading) return Learnt;
  }
  if (!MayRead) return Learnt;
  if (FCheckHeader && !CheckHeader()) return Learnt;
  if (FPassDone) {
    if (FFreeListBuild < Now - StaleDays) {
      FScanned = 12;
      FPassDone = false;
      FStopped = false;
      FFreeListBuild = Now;
    } else if (FStopped || FEndSeen - Scanned() < TailBatch) {
      return Learnt;
    }
  }
  const std::int64_t Length = FDbFile->Size();
  FEndSeen = std::max(FEndSeen, Length);
  if (Scanned() >= Length) {
    FPassDone = true;
    return Learnt;
  }
  if (Length - Scanned() > NearSpan && StartReader()) return Learnt;
  return ReadWindowHere(Length) || Learnt;
}

}  // namespace Sharevault
