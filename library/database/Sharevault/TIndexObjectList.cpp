#include "Sharevault/TIndexObjectList.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Sharevault {

namespace {

constexpr std::int64_t ChunkBytes = TIndexObjectList::ChunkRecords * RObjRefSize;

// The record's FileOffset: its first 8 bytes, little-endian. Read as one word where the host
// is little-endian: the largest offset of a million records is looked for at every open.
std::int64_t OffsetAt(const std::uint8_t* Record) {
  std::uint64_t Value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&Value, Record, sizeof Value);
  } else {
    for (int I = 7; I >= 0; --I) Value = Value << 8 | Record[I];
  }
  return static_cast<std::int64_t>(Value);
}

bool IsBlank(const std::uint8_t* Record) {
  static constexpr std::uint8_t Zeros[RObjRefSize] = {};
  return std::memcmp(Record, Zeros, RObjRefSize) == 0;
}

// The largest offset among Count records at Bytes (record First the first of them), and the
// first record naming it, when above Largest.
void FindLargest(const std::uint8_t* Bytes, std::int64_t First, std::int64_t Count,
                 std::int64_t& Largest, std::int64_t& At) {
  std::int64_t Best = Largest;
  std::int64_t BestAt = -1;
  for (std::int64_t I = 0; I < Count; ++I) {
    const std::int64_t Offset = OffsetAt(Bytes + I * RObjRefSize);
    if (Offset > Best) {
      Best = Offset;
      BestAt = I;
    }
  }
  if (BestAt >= 0) {
    Largest = Best;
    At = First + BestAt;
  }
}

// The last of Count records at Bytes that holds anything (record First the first), else -1.
std::int64_t LastHolding(const std::uint8_t* Bytes, std::int64_t First, std::int64_t Count) {
  for (std::int64_t I = Count - 1; I >= 0; --I) {
    if (!IsBlank(Bytes + I * RObjRefSize)) return First + I;
  }
  return -1;
}

}  // namespace

TIndexObjectList::TIndexObjectList(TKVMultiUserDBObjectFile* Owner) : FOwner(Owner) {}

TKVIndexObject* TIndexObjectList::At(std::int32_t N) {
  if (N < 0 || N >= FCount) return nullptr;
  if (TKVIndexObject* Found = Made(N)) return Found;
  return Make(N);
}

TKVIndexObject* TIndexObjectList::Made(std::int32_t N) const {
  const auto Found = FMade.find(N);
  return Found != FMade.end() ? Found->second.get() : nullptr;
}

RObjRef TIndexObjectList::Record(std::int32_t N) const {
  if (const TKVIndexObject* Index = Made(N)) return Index->CurrentIndexRecord();
  if (N >= FCount) return RObjRef{};
  return N < FFileRecords ? RecordAsRead(N) : FoldedRecord(N);
}

RObjRef TIndexObjectList::FoldedRecord(std::int32_t N) const {
  if (N < FFoldedFrom || N < FFileRecords || N >= FCount) return RObjRef{};
  const auto At = static_cast<std::size_t>(N - FFoldedFrom);
  return At < FFolded.size() ? FFolded[At] : RObjRef{};
}

std::int64_t TIndexObjectList::LargestFolded() const {
  std::int64_t Largest = 0;
  for (std::size_t I = 0; I < FFolded.size(); ++I) {
    if (FMade.count(FFoldedFrom + static_cast<std::int32_t>(I)) == 0)
      Largest =
          std::max(Largest, FoldedRecord(FFoldedFrom + static_cast<std::int32_t>(I)).FileOffset);
  }
  return Largest;
}

bool TIndexObjectList::Fold(std::int32_t N) {
  const auto Found = FMade.find(N);
  if (Found == FMade.end() || N < FFileRecords || N <= 0) return false;
  const TKVIndexObject& Index = *Found->second;
  if (!Index.Foldable() || Index.GetObject() != nullptr || Index.OldDbObjectData() != nullptr ||
      Index.SaveRunning() || Index.BlankIndx())
    return false;
  if (FFolded.empty()) FFoldedFrom = N;
  if (N < FFoldedFrom) return false;
  const auto At = static_cast<std::size_t>(N - FFoldedFrom);
  if (At >= FFolded.size()) FFolded.resize(At + 1);
  FFolded[At] = Index.CurrentIndexRecord();
  std::unique_ptr<TKVIndexObject> Folded = std::move(Found->second);
  FMade.erase(Found);
  Folded.reset();
  return true;
}

RObjRef TIndexObjectList::RecordAsRead(std::int32_t N) const {
  if (N < 0 || N >= FFileRecords) return RObjRef{};
  return DecodeRObjRef(RecordBytes(N));
}

bool TIndexObjectList::HoldsNothing(std::int32_t N) const {
  if (const TKVIndexObject* Index = Made(N)) {
    return Index->GetObject() == nullptr && Index->DiskRecord() == RObjRef{} &&
           Index->CurrentIndexRecord() == RObjRef{};
  }
  if (N >= FFileRecords) return FoldedRecord(N) == RObjRef{};
  // Of an entry not made, every read of its record counts: its chunk may have been read
  // after the file lost it.
  return N < 0 || N > FLastHolding;
}

const std::uint8_t* TIndexObjectList::RecordBytes(std::int64_t N) const {
  const std::int64_t K = N / ChunkRecords;
  const std::uint8_t* Chunk = FChunks[static_cast<std::size_t>(K)].get();
  if (Chunk == nullptr) Chunk = ReadChunk(K);
  return Chunk + (N - K * ChunkRecords) * RObjRefSize;
}

void TIndexObjectList::ReadRecords(std::int64_t First, std::int64_t Count,
                                   std::uint8_t* Into) const {
  const std::int64_t Bytes = Count * RObjRefSize;
  std::int64_t Got = 0;
  if (FReader && Bytes > 0)
    Got = std::clamp<std::int64_t>(FReader(First * RObjRefSize, Into, Bytes), 0, Bytes);
  if (Got < Bytes) std::memset(Into + Got, 0, static_cast<std::size_t>(Bytes - Got));
  // Record 0 is the placeholder, never read into the list.
  if (First == 0 && Count > 0) std::memset(Into, 0, RObjRefSize);
}

std::uint8_t* TIndexObjectList::ReadChunk(std::int64_t K) const {
  auto Chunk = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(ChunkBytes));
  const std::int64_t First = K * ChunkRecords;
  const std::int64_t Count = std::clamp<std::int64_t>(FFileRecords - First, 0, ChunkRecords);
  ReadRecords(First, Count, Chunk.get());
  std::memset(Chunk.get() + Count * RObjRefSize, 0,
              static_cast<std::size_t>(ChunkBytes - Count * RObjRefSize));
  FLastHolding = std::max(FLastHolding, LastHolding(Chunk.get(), First, Count));
  std::unique_ptr<std::uint8_t[]>& Slot = FChunks[static_cast<std::size_t>(K)];
  Slot = std::move(Chunk);
  return Slot.get();
}

void TIndexObjectList::ForEachPiece(
    std::int64_t First, std::int64_t Last,
    const std::function<void(const std::uint8_t*, std::int64_t, std::int64_t)>& Visit) const {
  std::unique_ptr<std::uint8_t[]> Buffer;
  std::int64_t N = First;
  while (N < Last) {
    const std::int64_t K = N / ChunkRecords;
    const std::int64_t ChunkEnd = std::min(Last, (K + 1) * ChunkRecords);
    if (const std::uint8_t* Chunk = FChunks[static_cast<std::size_t>(K)].get()) {
      Visit(Chunk + (N - K * ChunkRecords) * RObjRefSize, N, ChunkEnd - N);
      N = ChunkEnd;
      continue;
    }
    // A run of chunks not read, in one read.
    std::int64_t End = ChunkEnd;
    while (End < Last && End - N < PieceRecords &&
           FChunks[static_cast<std::size_t>(End / ChunkRecords)] == nullptr) {
      End = std::min({Last, End + ChunkRecords, N + PieceRecords});
    }
    if (!Buffer) {
      Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(
          static_cast<std::size_t>(PieceRecords * RObjRefSize));
    }
    ReadRecords(N, End - N, Buffer.get());
    Visit(Buffer.get(), N, End - N);
    N = End;
  }
}

TKVIndexObject* TIndexObjectList::Make(std::int32_t N) {
  auto Index = std::make_unique<TKVIndexObject>(N, FOwner);
  if (N < FFileRecords) {
    // As when the whole list was made at once from the file: the record read is both the
    // current record and the one on disk.
    const RObjRef Read = RecordAsRead(N);
    Index->SetCurrentIndexRecord(Read);
    Index->SetDiskRecord(Read);
  } else if (const RObjRef Folded = FoldedRecord(N); Folded != RObjRef{}) {
    // Not in the file yet: as the index object was when folded.
    Index->SetCurrentIndexRecord(Folded);
  }
  TKVIndexObject* Result = Index.get();
  FMade.emplace(N, std::move(Index));
  return Result;
}

TKVIndexObject* TIndexObjectList::Add(std::unique_ptr<TKVIndexObject> Index) {
  return Put(FCount, std::move(Index));
}

void TIndexObjectList::ExtendTo(std::int32_t NewCount) {
  if (NewCount > FCount) FCount = NewCount;
}

TKVIndexObject* TIndexObjectList::Put(std::int32_t N, std::unique_ptr<TKVIndexObject> Index) {
  if (N < 0 || !Index) return nullptr;
  ExtendTo(N + 1);
  TKVIndexObject* Result = Index.get();
  std::unique_ptr<TKVIndexObject>& Slot = FMade[N];
  // The index object replaced goes after the new one took its place: its held object's
  // destructor may look the entry up.
  std::unique_ptr<TKVIndexObject> Replaced = std::move(Slot);
  Slot = std::move(Index);
  Replaced.reset();
  return Result;
}

void TIndexObjectList::DropLast() {
  if (FCount <= 1) return;
  const std::int32_t Last = FCount - 1;
  const auto Found = FMade.find(Last);
  if (Found != FMade.end()) {
    std::unique_ptr<TKVIndexObject> Dropped = std::move(Found->second);
    FMade.erase(Found);
    Dropped.reset();
  }
  if (Last >= FFoldedFrom && static_cast<std::size_t>(Last - FFoldedFrom) < FFolded.size())
    FFolded.resize(static_cast<std::size_t>(Last - FFoldedFrom));
  FCount = Last;
  if (FFileRecords > FCount) {
    FFileRecords = FCount;
    if (FLargestAt >= FCount) ForgetLargest();
  }
  // What the entries left held is not known to the record: taken as holding something.
  if (FLastHolding >= FCount) FLastHolding = FCount - 1;
}

void TIndexObjectList::AppendRecords(std::int64_t Records) {
  if (Records <= 0) return;
  // The entries folded lie past the records read, which are now to reach past them: each gets
  // its index object back, as before it was folded.
  for (std::size_t I = 0; I < FFolded.size(); ++I) {
    const auto N = FFoldedFrom + static_cast<std::int32_t>(I);
    if (FFolded[I] != RObjRef{} && N < FCount && FMade.count(N) == 0) Make(N);
  }
  FFolded.clear();
  const std::int64_t From = FCount;
  const std::int64_t To = From + Records;
  const auto Chunks = static_cast<std::size_t>((To + ChunkRecords - 1) / ChunkRecords);
  if (FChunks.size() < Chunks) FChunks.resize(Chunks);
  // Blank entries past the records read before: their records are zeros in the chunks read.
  for (std::int64_t N = FFileRecords; N < From;) {
    const std::int64_t K = N / ChunkRecords;
    const std::int64_t End = std::min(From, (K + 1) * ChunkRecords);
    if (std::uint8_t* Chunk = FChunks[static_cast<std::size_t>(K)].get()) {
      std::memset(Chunk + (N - K * ChunkRecords) * RObjRefSize, 0,
                  static_cast<std::size_t>((End - N) * RObjRefSize));
    }
    N = End;
  }
  // The pieces read: piece I holds records Starts[I] to Starts[I + 1] - 1, one chunk's (the
  // first from From on).
  std::vector<std::int64_t> Starts;
  for (std::int64_t N = From; N < To; N = std::min(To, (N / ChunkRecords + 1) * ChunkRecords))
    Starts.push_back(N);
  Starts.push_back(To);
  const std::size_t Pieces = Starts.size() - 1;
  // The chunks of the first and the last new entry are kept (the control object's and the
  // end's are asked for at every open), as are the chunks read before; a first chunk begun
  // before and not read is not, as its earlier records are not read here.
  const std::int64_t FirstChunk = From / ChunkRecords;
  const std::int64_t LastChunk = (To - 1) / ChunkRecords;
  std::vector<std::unique_ptr<std::uint8_t[]>> Kept(
      static_cast<std::size_t>(LastChunk - FirstChunk + 1));
  std::int64_t Largest = FLargestRead;
  std::int64_t LargestAt = FLargestAt;
  std::int64_t Holding = FLastHolding;
  // For a piece whose chunk is not kept; made when first needed.
  std::unique_ptr<std::uint8_t[]> Buffer;
  // Reads piece I straight into its chunk where that is kept; whether a record of it holds
  // anything. No memory is filled but the chunks kept: memory a process has not used before
  // costs a page fault per 4 KiB, and an open's reads are few.
  const auto ReadPiece = [&](std::size_t I) {
    const std::int64_t N = Starts[I];
    const std::int64_t End = Starts[I + 1];
    const std::int64_t K = N / ChunkRecords;
    // Records past those read go into a chunk read before as they come: nothing reads them
    // there until the list takes them.
    std::uint8_t* Into = FChunks[static_cast<std::size_t>(K)].get();
    if (Into == nullptr && (K == FirstChunk || K == LastChunk) &&
        (K * ChunkRecords >= From || From <= 1)) {
      std::unique_ptr<std::uint8_t[]>& Copy = Kept[static_cast<std::size_t>(K - FirstChunk)];
      Copy = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(ChunkBytes));
      // Zeros for the placeholder before the first record and past the last.
      std::memset(Copy.get(), 0, static_cast<std::size_t>((N - K * ChunkRecords) * RObjRefSize));
      std::memset(Copy.get() + (End - K * ChunkRecords) * RObjRefSize, 0,
                  static_cast<std::size_t>(((K + 1) * ChunkRecords - End) * RObjRefSize));
      Into = Copy.get();
    }
    std::uint8_t* Read = nullptr;
    if (Into != nullptr) {
      Read = Into + (N - K * ChunkRecords) * RObjRefSize;
    } else {
      if (!Buffer) {
        Buffer =
            std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(ChunkBytes));
      }
      Read = Buffer.get();
    }
    ReadRecords(N, End - N, Read);
    FindLargest(Read, N, End - N, Largest, LargestAt);
    const std::int64_t Last = LastHolding(Read, N, End - N);
    Holding = std::max(Holding, Last);
    return Last >= 0;
  };
  // The first piece (for its chunk), then the pieces from the last back to the first that
  // holds anything: the last record holding anything is the open's only need of the records
  // between. Those not read are read when first asked for, as any chunk not kept.
  ReadPiece(0);
  // Pieces 1 to Lowest - 1 are not read.
  std::size_t Lowest = Pieces;
  while (Lowest > 1 && !ReadPiece(--Lowest)) {
  }
  // Every read went well: the list takes the records.
  for (std::int64_t K = FirstChunk; K <= LastChunk; ++K) {
    std::unique_ptr<std::uint8_t[]>& Copy = Kept[static_cast<std::size_t>(K - FirstChunk)];
    if (Copy) FChunks[static_cast<std::size_t>(K)] = std::move(Copy);
  }
  if (Lowest > 1) {
    // A chunk there kept from before the list was cut back holds records the file may no
    // longer hold: it is read again when asked for.
    for (std::int64_t K = Starts[1] / ChunkRecords; K < Starts[Lowest] / ChunkRecords; ++K)
      FChunks[static_cast<std::size_t>(K)].reset();
    // The largest offset is looked for over every record when first asked for.
    ForgetLargest();
  } else if (FLargestKnown) {
    FLargestRead = Largest;
    FLargestAt = static_cast<std::int32_t>(LargestAt);
  }
  FLastHolding = Holding;
  FFileRecords = To;
  FCount = static_cast<std::int32_t>(To);
}

void TIndexObjectList::ReadAllRecords() {
  const std::int64_t Chunks = (FFileRecords + ChunkRecords - 1) / ChunkRecords;
  for (std::int64_t K = 0; K < Chunks; ++K) {
    if (FChunks[static_cast<std::size_t>(K)] == nullptr) ReadChunk(K);
  }
}

std::int64_t TIndexObjectList::ChunksRead() const {
  return std::count_if(
      FChunks.begin(), FChunks.end(),
      [](const std::unique_ptr<std::uint8_t[]>& Chunk) { return Chunk != nullptr; });
}

std::vector<TKVIndexObject*> TIndexObjectList::MadeObjects() const {
  std::vector<TKVIndexObject*> Objects;
  Objects.reserve(FMade.size());
  for (const auto& [N, Index] : FMade) Objects.push_back(Index.get());
  return Objects;
}

std::vector<std::int32_t> TIndexObjectList::MadeNumbers() const {
  std::vector<std::int32_t> Numbers;
  Numbers.reserve(FMade.size());
  for (const auto& [N, Index] : FMade) Numbers.push_back(N);
  std::sort(Numbers.begin(), Numbers.end());
  return Numbers;
}

std::int64_t TIndexObjectList::LargestOffset() const {
  if (!FLargestKnown) {
    std::int64_t Largest = 0;
    std::int64_t At = -1;
    ForEachPiece(0, FFileRecords,
                 [&](const std::uint8_t* Bytes, std::int64_t First, std::int64_t Count) {
                   FindLargest(Bytes, First, Count, Largest, At);
                 });
    FLargestRead = Largest;
    FLargestAt = static_cast<std::int32_t>(At);
    FLargestKnown = true;
  }
  std::int64_t Largest = LargestFolded();
  for (const auto& [N, Index] : FMade) Largest = std::max(Largest, Index->CurrentOffset());
  if (FLargestAt < 0 || FMade.find(FLargestAt) == FMade.end()) {
    // The largest record read stands for an entry not made: it is the largest of theirs.
    return std::max(Largest, FLargestRead);
  }
  // Its entry was made and may name another offset now: the records of the entries not made
  // are looked at one by one.
  ForEachPiece(0, FFileRecords,
               [&](const std::uint8_t* Bytes, std::int64_t First, std::int64_t Count) {
                 for (std::int64_t I = 0; I < Count; ++I) {
                   if (FMade.find(static_cast<std::int32_t>(First + I)) != FMade.end()) continue;
                   Largest = std::max(Largest, OffsetAt(Bytes + I * RObjRefSize));
                 }
               });
  return Largest;
}

std::int64_t TIndexObjectList::LargestOffsetKnown(bool& Exact) const {
  Exact = FLargestKnown && (FLargestAt < 0 || FMade.find(FLargestAt) == FMade.end());
  if (Exact) return LargestOffset();
  std::int64_t Largest = LargestFolded();
  for (const auto& [N, Index] : FMade) Largest = std::max(Largest, Index->CurrentOffset());
  const std::int64_t Records = std::min<std::int64_t>(FFileRecords, FCount);
  for (std::size_t K = 0; K < FChunks.size(); ++K) {
    const std::uint8_t* Chunk = FChunks[K].get();
    const std::int64_t First = static_cast<std::int64_t>(K) * ChunkRecords;
    if (Chunk == nullptr || First >= Records) continue;
    const std::int64_t Count = std::min(ChunkRecords, Records - First);
    for (std::int64_t I = 0; I < Count; ++I) {
      // The record of an entry made may have been replaced since: its index object counts.
      const std::int64_t Offset = OffsetAt(Chunk + I * RObjRefSize);
      if (Offset > Largest && FMade.find(static_cast<std::int32_t>(First + I)) == FMade.end())
        Largest = Offset;
    }
  }
  return Largest;
}

std::vector<std::uint8_t> TIndexObjectList::Image() const {
  std::vector<std::uint8_t> Bytes(static_cast<std::size_t>(FCount) * RObjRefSize, 0);
  ForEachPiece(0, std::min<std::int64_t>(FFileRecords, FCount),
               [&](const std::uint8_t* Records, std::int64_t First, std::int64_t Count) {
                 std::memcpy(&Bytes[static_cast<std::size_t>(First * RObjRefSize)], Records,
                             static_cast<std::size_t>(Count * RObjRefSize));
               });
  for (std::size_t I = 0; I < FFolded.size(); ++I) {
    const auto N = FFoldedFrom + static_cast<std::int32_t>(I);
    if (N >= FCount || N < FFileRecords || FFolded[I] == RObjRef{}) continue;
    const TRObjRefBytes Record = EncodeRObjRef(FFolded[I]);
    std::memcpy(&Bytes[static_cast<std::size_t>(N) * RObjRefSize], Record.data(), RObjRefSize);
  }
  for (const auto& [N, Index] : FMade) {
    const TRObjRefBytes Record = EncodeRObjRef(Index->CurrentIndexRecord());
    std::memcpy(&Bytes[static_cast<std::size_t>(N) * RObjRefSize], Record.data(), RObjRefSize);
  }
  return Bytes;
}

}  // namespace Sharevault
