// A walk of the stored objects of a class in the order of their blocks in the data file.
//
// The data file is read forward in windows of 256 KiB, as the free-space pass reads it, and
// each window is taken in four steps:
//   1. the window is read without a lock, only to learn which objects own its blocks;
//   2. the records of those objects are held with shared range locks in the prime index, one
//      lock over each run of close numbers (a run of a load's objects is one lock), and read,
//      a run with one read;
//   3. the window is read again, under those holds: a save holds its record's range from its
//      check to its unlock, and writes a stream in place, moves its object or frees the block it
//      left only meanwhile, so a block whose owner's record, read under the hold, names it is
//      that object's current block, and whole;
//   4. the holds are let go and the objects of the walked class made from their streams and
//      handed to the visitor one by one, with no lock held (the visitor may save them).
// A block longer than the window is an object that must be read whole on its own: it is read
// as any object is read by number, under its record's hold. An object whose record names
// another block (it moved, or was made, during the walk), a run whose hold could not be had,
// and the objects past a damaged stretch of the file are read by number once the file's end
// is reached: every object stored for the whole walk is visited once, none twice, and each as
// its record named it when read.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/PositionedIO.h"
#include "Platform/RangeLockPoll.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/TClassIndexRef.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {

namespace {

// 256 KiB: the free-space pass's window; about 800 blocks of a 300-byte payload class.
constexpr std::int64_t WalkWindow = 256 * 1024;
// Owners this close in number share one hold of their records: holding a few records that
// are not needed costs less than a lock and an unlock more.
constexpr std::int32_t RunGap = 64;
// The data file's own header before its first block.
constexpr std::int64_t DataFileHeader = 8;

std::uint32_t Word(const std::uint8_t* Bytes) {
  return static_cast<std::uint32_t>(Bytes[0]) | (static_cast<std::uint32_t>(Bytes[1]) << 8) |
         (static_cast<std::uint32_t>(Bytes[2]) << 16) |
         (static_cast<std::uint32_t>(Bytes[3]) << 24);
}

// A block of a window: where it starts in the file, its length and its owner.
struct TWindowBlock {
  std::int64_t Start;
  std::uint32_t Length;
  std::int32_t Owner;
};

// The blocks that lie whole in Window (Got bytes read at Position), in file order; Next
// receives where the first block not whole in it starts, Damaged whether the walk met bytes
// that are no block header there.
std::vector<TWindowBlock> BlocksIn(const std::uint8_t* Window, std::int64_t Got,
                                   std::int64_t Position, std::int64_t& Next, bool& Damaged) {
  std::vector<TWindowBlock> Blocks;
  std::int64_t At = 0;
  Damaged = false;
  while (At + BlockHeaderSize <= Got) {
    const std::uint8_t* Head = Window + At;
    const std::uint32_t L = Word(Head + 8);
    if (Word(Head) != OneOHWord || Word(Head + 4) != 0 || !IsAValidAllocationBlk(L)) {
      Damaged = true;
      break;
    }
    if (At + L > Got) break;
    Blocks.push_back({Position + At, L, static_cast<std::int32_t>(Word(Head + 12))});
    At += L;
  }
  Next = Position + At;
  return Blocks;
}

}  // namespace

std::int64_t TKVMultiUserDBObjectFile::WalkClassInFileOrder(Keepsake::TPFClass AClass,
                                                            bool IncludeDescendants,
                                                            const TClassVisit& Visit) {
  CheckNotClosedForIndexRebuild();
  if (AClass == nullptr || !Visit) return 0;
  std::int64_t Visited = 0;
  const auto Hand = [&](TKVMultiUserDbBaseObj* Obj) {
    ++Visited;
    return Visit(Obj);
  };
  if (FRemoteFile) {
    // The server walks: one step per request, in number order.
    for (auto* Obj = NextPrevObjectByClass(AClass, false, IncludeDescendants, true); Obj != nullptr;
         Obj = NextPrevObjectByClass(AClass, false, IncludeDescendants, false)) {
      if (!Hand(Obj)) break;
    }
    return Visited;
  }
  RegisterList();
  // Every record of the file has its entry: an owner past them is left to the end.
  if (!BulkUpdateInProgress()) BuildIndexRefList();
  TIndexObjectList& List = GetListofIndexObjects();
  const TClassIndexRef Match(AClass, this, false, IncludeDescendants);
  const auto Wanted = [&](TKVMultiUserDbBaseObj* Obj) {
    return Obj != nullptr && (Obj->InheritsFrom(*AClass));
  };
  if (BulkUpdateInProgress() || !FTheFile || !FPrimeIndex.IsOpen()) {
    // A bulk update's records are in memory, not in the file: by number, as a read sees them.
    for (std::int32_t N = 1; N < List.Count(); ++N) {
      if (List.Record(N).FileOffset <= 0) continue;
      TKVMultiUserDbBaseObj* Obj = ReadFileObjectByIndex(N);
      if (Wanted(Obj) && !Hand(Obj)) return Visited;
    }
    return Visited;
  }

  // The numbers whose current block the walk has passed, of any class.
  std::vector<bool> Seen;
  const auto MarkSeen = [&](std::int32_t N) {
    if (N <= 0) return;
    if (static_cast<std::size_t>(N) >= Seen.size()) Seen.resize(static_cast<std::size_t>(N) + 1);
    Seen[static_cast<std::size_t>(N)] = true;
  };
  const auto WasSeen = [&](std::int32_t N) {
    return N > 0 && static_cast<std::size_t>(N) < Seen.size() && Seen[static_cast<std::size_t>(N)];
  };
  // An object read by number (its record's hold, its whole stream); counts as passed.
  const auto ByNumber = [&](std::int32_t N) {
    MarkSeen(N);
    TKVMultiUserDbBaseObj* Obj = ReadFileObjectByIndex(N);
    return !Wanted(Obj) || Hand(Obj);
  };

  const std::int64_t End = FTheFile->Size();
  const std::int64_t PrimeEnd = FPrimeIndex.File()->Size();
  std::vector<std::uint8_t> Window(static_cast<std::size_t>(WalkWindow));
  std::vector<std::uint8_t> Records;
  struct TFound {
    std::int32_t N;
    RObjRef Record;
    std::int64_t Payload;
    std::uint32_t Length;
  };
  std::vector<TFound> Found;
  Platform::TMemoryStream S;
  std::vector<std::int32_t> Later;  // read by number at the end: holds not had, big blocks
  std::int64_t Position = DataFileHeader;
  bool Damaged = false;
  while (Position < End && !Damaged) {
    // 1. Which objects own the window's blocks.
    std::int64_t Got = std::max<std::int64_t>(
        0,
        Platform::ReadAt(*FTheFile, Position, Window.data(), std::min(WalkWindow, End - Position)));
    std::int64_t Next = Position;
    std::vector<TWindowBlock> Blocks = BlocksIn(Window.data(), Got, Position, Next, Damaged);
    if (Blocks.empty()) {
      if (Damaged || Got < BlockHeaderSize) break;
      // A block longer than the window: its head says whose it is; read whole by number.
      const std::uint32_t L = Word(Window.data() + 8);
      const auto Owner = static_cast<std::int32_t>(Word(Window.data() + 12));
      if (Owner > 0 && Got >= BlockHeaderSize + 2 &&
          Match.MatchesClassIndex(Window[BlockHeaderSize] | (Window[BlockHeaderSize + 1] << 8)))
        Later.push_back(Owner);
      else if (Owner > 0)
        MarkSeen(Owner);  // of another class; should it have moved, its new block is not wanted
      Position += L;
      continue;
    }
    std::vector<std::int32_t> Owners;
    for (const TWindowBlock& B : Blocks) {
      if (B.Owner > 0 && B.Owner < List.Count() &&
          static_cast<std::int64_t>(B.Owner) * RObjRefSize < PrimeEnd)
        Owners.push_back(B.Owner);
    }
    std::sort(Owners.begin(), Owners.end());
    Owners.erase(std::unique(Owners.begin(), Owners.end()), Owners.end());

    // 2. Their records, under shared holds of runs of them.
    std::vector<std::unique_ptr<Platform::TPolledRangeLock>> Holds;
    std::vector<std::pair<std::int32_t, RObjRef>> Held;  // by number
    for (std::size_t I = 0; I < Owners.size();) {
      std::size_t J = I + 1;
      while (J < Owners.size() && Owners[J] - Owners[J - 1] <= RunGap) ++J;
      const std::int32_t First = Owners[I];
      const std::int32_t Last = Owners[J - 1];
      const auto Count = static_cast<std::int64_t>(Last - First + 1);
      auto Hold = std::make_unique<Platform::TPolledRangeLock>(
          FPrimeIndex.File()->Handle(), static_cast<std::uint64_t>(First) * RObjRefSize,
          static_cast<std::uint64_t>(Count) * RObjRefSize, Platform::TRangeLockKind::Shared,
          EngineConfig().LockPoll);
      Records.resize(static_cast<std::size_t>(Count * RObjRefSize));
      if (Hold->Locked() &&
          Platform::ReadAt(*FPrimeIndex.File(), static_cast<std::int64_t>(First) * RObjRefSize,
                           Records.data(), Count * RObjRefSize) == Count * RObjRefSize) {
        for (std::size_t K = I; K < J; ++K) {
          Held.emplace_back(
              Owners[K],
              DecodeRObjRef(&Records[static_cast<std::size_t>(Owners[K] - First) * RObjRefSize]));
        }
        Holds.push_back(std::move(Hold));
      } else {
        for (std::size_t K = I; K < J; ++K) Later.push_back(Owners[K]);
      }
      I = J;
    }

    // 3. The window again, under the holds; the state its streams were scrambled under.
    Found.clear();
    if (!Held.empty()) {
      RefreshEncryptedFromMagic();
      Got = std::max<std::int64_t>(
          0, Platform::ReadAt(*FTheFile, Position, Window.data(), Next - Position));
      bool DamagedNow = false;
      std::int64_t NextNow = Position;
      for (const TWindowBlock& B : BlocksIn(Window.data(), Got, Position, NextNow, DamagedNow)) {
        const auto Record = std::lower_bound(
            Held.begin(), Held.end(), B.Owner,
            [](const std::pair<std::int32_t, RObjRef>& E, std::int32_t N) { return E.first < N; });
        if (Record == Held.end() || Record->first != B.Owner) continue;
        const std::int64_t Payload = B.Start + BlockHeaderSize;
        if (Record->second.FileOffset != Payload || Record->second.Status == EmptyRecordStatus)
          continue;  // not its current block: its record is looked at by number at the end
        if (WasSeen(B.Owner)) continue;
        MarkSeen(B.Owner);
        const std::uint8_t* Stream = Window.data() + (B.Start - Position) + BlockHeaderSize;
        if (!Match.MatchesClassIndex(Stream[0] | (Stream[1] << 8))) continue;
        Found.push_back({B.Owner, Record->second, Payload, B.Length});
      }
    }
    Holds.clear();

    // 4. The objects, with no lock held, from the window read under the holds.
    for (const TFound& F : Found) {
      TKVIndexObject* Index = List.At(F.N);
      if (Index == nullptr) continue;
      if (Index->GetObject() == nullptr) {
        Index->SetCurrentIndexRecord(F.Record);
        Index->SetDiskRecord(F.Record);
        Index->FCurAllocSize = F.Length - BlockHeaderSize;
        Index->FAllocSizeReadAt = F.Payload;
        S.SetSize(0);
        S.SetPosition(0);
        S.WriteBuffer(Window.data() + (F.Payload - Position), F.Length - BlockHeaderSize);
        S.SetPosition(0);
        DoObjectStrmEncryptionIfRequired(S, F.N, false);
        try {
          Index->MakeObjectFromStream(S);
        } catch (const std::exception& E) {
          LogDbError("Indexed Object in Error ::" + AnsiString(std::to_string(F.N)) +
                     "::" + AnsiString(E.what()));
          continue;  // errors are suppressed
        }
      }
      auto* Obj = dynamic_cast<TKVMultiUserDbBaseObj*>(Index->GetObject());
      if (Wanted(Obj) && !Hand(Obj)) return Visited;
    }
    Position = Next;
  }

  // Objects read by number: those whose hold or whose block the windows could not take, then
  // every object with data whose current block the walk did not pass (it moved or was made
  // meanwhile, or lies past a damaged stretch), as its record names it now.
  std::sort(Later.begin(), Later.end());
  Later.erase(std::unique(Later.begin(), Later.end()), Later.end());
  for (const std::int32_t N : Later) {
    if (!WasSeen(N) && !ByNumber(N)) return Visited;
  }
  BuildIndexRefList();
  const std::int32_t Count = List.Count();
  for (std::int32_t First = 1; First < Count;
       First += static_cast<std::int32_t>(TIndexObjectList::ChunkRecords)) {
    const std::int32_t Last = std::min<std::int32_t>(
        Count, First + static_cast<std::int32_t>(TIndexObjectList::ChunkRecords));
    Records.resize(static_cast<std::size_t>(Last - First) * RObjRefSize);
    const std::int64_t Read = std::max<std::int64_t>(
        0, Platform::ReadAt(*FPrimeIndex.File(), static_cast<std::int64_t>(First) * RObjRefSize,
                            Records.data(), static_cast<std::int64_t>(Records.size())));
    for (std::int32_t N = First; N < Last; ++N) {
      const std::int64_t At = static_cast<std::int64_t>(N - First) * RObjRefSize;
      if (WasSeen(N) || At + RObjRefSize > Read) continue;
      const RObjRef Record = DecodeRObjRef(&Records[static_cast<std::size_t>(At)]);
      if (Record.FileOffset <= 0 || Record.Status == EmptyRecordStatus) continue;
      if (!ByNumber(N)) return Visited;
    }
  }
  return Visited;
}

}  // namespace Sharevault
