#include "Sharevault/TIndexObjectList.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Sharevault {

namespace {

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
  return N < FCount ? RecordAsRead(N) : RObjRef{};
}

RObjRef TIndexObjectList::RecordAsRead(std::int32_t N) const {
  if (N < 0 || N >= RecordsRead()) return RObjRef{};
  return DecodeRObjRef(&FRecords[static_cast<std::size_t>(N) * RObjRefSize]);
}

TKVIndexObject* TIndexObjectList::Make(std::int32_t N) {
  auto Index = std::make_unique<TKVIndexObject>(N, FOwner);
  if (N < RecordsRead()) {
    // As when the whole list was made at once from the file: the record read is both the
    // current record and the one on disk.
    const RObjRef Read = RecordAsRead(N);
    Index->SetCurrentIndexRecord(Read);
    Index->SetDiskRecord(Read);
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
  FCount = Last;
  if (RecordsRead() > FCount) {
    FRecordBytes = static_cast<std::int64_t>(FCount) * RObjRefSize;
    if (FLargestAt >= FCount) ForgetLargest();
  }
}

void TIndexObjectList::ReserveRecordBytes(std::int64_t Bytes) {
  if (Bytes <= FRecordRoom) return;
  // Grown by half at least, so that the records of one new object after another are copied
  // a bounded number of times in all.
  const std::int64_t Room = std::max(Bytes, FRecordRoom + FRecordRoom / 2);
  auto Grown = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(Room));
  if (FRecordBytes > 0)
    std::memcpy(Grown.get(), FRecords.get(), static_cast<std::size_t>(FRecordBytes));
  FRecords = std::move(Grown);
  FRecordRoom = Room;
}

std::uint8_t* TIndexObjectList::WritableTail(std::int64_t Records) {
  const std::int64_t From = static_cast<std::int64_t>(FCount) * RObjRefSize;
  ReserveRecordBytes(From + Records * RObjRefSize);
  // Blank entries past the records read before: their records are zeros.
  if (FRecordBytes < From) {
    std::memset(&FRecords[static_cast<std::size_t>(FRecordBytes)], 0,
                static_cast<std::size_t>(From - FRecordBytes));
  }
  return &FRecords[static_cast<std::size_t>(From)];
}

void TIndexObjectList::CommitTail(std::int64_t Records) {
  const std::int64_t From = static_cast<std::int64_t>(FCount) * RObjRefSize;
  FRecordBytes = From + Records * RObjRefSize;
  if (FLargestKnown) {
    for (std::int64_t N = FCount; N < FCount + Records; ++N) {
      const std::int64_t Offset = OffsetAt(&FRecords[static_cast<std::size_t>(N * RObjRefSize)]);
      if (Offset > FLargestRead) {
        FLargestRead = Offset;
        FLargestAt = static_cast<std::int32_t>(N);
      }
    }
  }
  FCount = static_cast<std::int32_t>(FCount + Records);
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
  const std::int64_t Read = RecordsRead();
  if (!FLargestKnown) {
    FLargestRead = 0;
    FLargestAt = -1;
    for (std::int64_t N = 0; N < Read; ++N) {
      const std::int64_t Offset = OffsetAt(&FRecords[static_cast<std::size_t>(N * RObjRefSize)]);
      if (Offset > FLargestRead) {
        FLargestRead = Offset;
        FLargestAt = static_cast<std::int32_t>(N);
      }
    }
    FLargestKnown = true;
  }
  std::int64_t Largest = 0;
  for (const auto& [N, Index] : FMade) Largest = std::max(Largest, Index->CurrentOffset());
  if (FLargestAt < 0 || FMade.find(FLargestAt) == FMade.end()) {
    // The largest record read stands for an entry not made: it is the largest of theirs.
    return std::max(Largest, FLargestRead);
  }
  // Its entry was made and may name another offset now: the records of the entries not made
  // are looked at one by one.
  for (std::int64_t N = 0; N < Read; ++N) {
    if (FMade.find(static_cast<std::int32_t>(N)) != FMade.end()) continue;
    Largest = std::max(Largest, OffsetAt(&FRecords[static_cast<std::size_t>(N * RObjRefSize)]));
  }
  return Largest;
}

std::vector<std::uint8_t> TIndexObjectList::Image() const {
  std::vector<std::uint8_t> Bytes(static_cast<std::size_t>(FCount) * RObjRefSize, 0);
  const std::int64_t Read =
      std::min<std::int64_t>(FRecordBytes, static_cast<std::int64_t>(Bytes.size()));
  if (Read > 0) std::memcpy(Bytes.data(), FRecords.get(), static_cast<std::size_t>(Read));
  for (const auto& [N, Index] : FMade) {
    const TRObjRefBytes Record = EncodeRObjRef(Index->CurrentIndexRecord());
    std::memcpy(&Bytes[static_cast<std::size_t>(N) * RObjRefSize], Record.data(), RObjRefSize);
  }
  return Bytes;
}

}  // namespace Sharevault
