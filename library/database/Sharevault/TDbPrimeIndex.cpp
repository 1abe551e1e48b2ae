#include "Sharevault/TDbPrimeIndex.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/PositionedIO.h"
#include "Sharevault/DbNames.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

void TDbPrimeIndex::OpenFile(const AnsiString& Name, std::uint16_t Mode) {
  FFile = std::make_unique<Platform::TFileStream>(ToPlatformName(Name), Mode);
}

void TDbPrimeIndex::RefreshEndOfFile() { FEndOfFile = FFile ? FFile->Size() - 1 : -1; }

bool TDbPrimeIndex::RecordInFile(std::int32_t ObjectNo) {
  const std::int64_t P = static_cast<std::int64_t>(ObjectNo) * RObjRefSize;
  if (P >= FEndOfFile) RefreshEndOfFile();
  return P < FEndOfFile;
}

std::int32_t TDbPrimeIndex::RecordsOnFile() const {
  return FFile ? static_cast<std::int32_t>(FFile->Size() / RObjRefSize) : 0;
}

RObjRef TDbPrimeIndex::ReadRecordAt(std::int32_t ObjectNo) const {
  std::uint8_t Bytes[RObjRefSize] = {};
  if (FFile) {
    Platform::ReadAt(*FFile, static_cast<std::int64_t>(ObjectNo) * RObjRefSize, Bytes, RObjRefSize);
  }
  return DecodeRObjRef(Bytes);
}

bool TDbPrimeIndex::WriteRecordAt(std::int32_t ObjectNo, const RObjRef& Record) {
  if (!FFile) return false;
  const TRObjRefBytes Bytes = EncodeRObjRef(Record);
  return Platform::WriteAt(*FFile, static_cast<std::int64_t>(ObjectNo) * RObjRefSize, Bytes.data(),
                           RObjRefSize) == RObjRefSize;
}

bool TDbPrimeIndex::WriteRecordsAt(std::int32_t First, const std::uint8_t* Bytes,
                                   std::int32_t Count) {
  if (!FFile) return false;
  const std::int64_t Size = static_cast<std::int64_t>(Count) * RObjRefSize;
  return Platform::WriteAt(*FFile, static_cast<std::int64_t>(First) * RObjRefSize, Bytes, Size) ==
         Size;
}

void TDbPrimeIndex::CutTo(std::int64_t Length) {
  if (!FFile) return;
  try {
    if (FFile->Size() > Length) FFile->SetSize(Length);
  } catch (const Platform::Exception&) {
    // Left as it is: a partial last record reads as a record of zeros past the end.
  }
  RefreshEndOfFile();
}

void TDbPrimeIndex::WriteList() {
  const std::vector<std::uint8_t> Bytes = FList ? FList->Image() : std::vector<std::uint8_t>();
  const std::int64_t Written =
      Platform::WriteAt(*FFile, 0, Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  RefreshEndOfFile();
  if (Written != static_cast<std::int64_t>(Bytes.size())) {
    throw EInvalidPersistentFileAction("WriteIndexFile::Stream write error");
  }
}

TIndexObjectList& TDbPrimeIndex::List() {
  if (!FList) {
    // A new list: every object cached by the one before is gone.
    ++FCacheGeneration;
    FList = std::make_unique<TIndexObjectList>(FOwner);
    // The records it has not read yet come from the file open then.
    FList->SetRecordReader([this](std::int64_t Offset, std::uint8_t* Into, std::int64_t Bytes) {
      return FFile ? Platform::ReadAt(*FFile, Offset, Into, Bytes) : std::int64_t{0};
    });
  }
  return *FList;
}

void TDbPrimeIndex::CloseFile() {
  if (FList && FFile) {
    // The list stays what the file held: what it has not read yet is read now, while the
    // file is still this one.
    try {
      FList->ReadAllRecords();
    } catch (const Platform::Exception&) {
      // Records that cannot be read read as zeros from here on.
    }
  }
  FFile.reset();
}

void TDbPrimeIndex::CloseWithList() {
  if (FList) FList->SetRecordReader(nullptr);
  FFile.reset();
  DropList();
}

void TDbPrimeIndex::DropList(std::uint32_t HeldLockId) {
  if (FList && HeldLockId != 0) {
    for (const TKVIndexObject* Index : FList->MadeObjects()) {
      if (Index->index() != 0 && Index->LockID() == HeldLockId)
        FLockedBefore.push_back(Index->index());
    }
  }
  FList.reset();
}

std::int32_t TDbPrimeIndex::ObjectsListed() const { return FList ? FList->Count() - 1 : 0; }

std::unique_ptr<TKVIndexObject> TDbPrimeIndex::NewIndexObject(std::int32_t N) const {
  return std::make_unique<TKVIndexObject>(N, FOwner);
}

void TDbPrimeIndex::AppendRecordsFromFile(std::int64_t FileSize) {
  TIndexObjectList& Entries = List();
  const std::int64_t Known = Entries.Count();
  const std::int64_t Records = (FileSize + RObjRefSize - 1) / RObjRefSize;
  if (Records <= Known) return;
  try {
    // A partial last record reads as zeros past the end.
    Entries.AppendRecords(Records - Known);
  } catch (const Platform::Exception& E) {
    throw EInvalidPersistentFileAction("Why Oh Why Update Indexes - Failed to Load Index No" +
                                       std::to_string(Entries.Count()) + "\r :: " + E.Message());
  }
}

bool TDbPrimeIndex::DropBlankEntriesPast(std::int64_t Records) {
  // Only the holder of the register lock appends, and it takes back nothing but the record it
  // appended itself (a write the disk cut short): a record as appended, 24 zero bytes, with
  // no object read through it. Anything else past the end is damage.
  // A file without even its placeholder record was emptied, not cut back by an append.
  if (Records < 1) return false;
  TIndexObjectList& Entries = List();
  for (std::int64_t N = Records; N < Entries.Count(); ++N) {
    if (!Entries.HoldsNothing(static_cast<std::int32_t>(N))) return false;
  }
  while (Entries.Count() > Records) Entries.DropLast();
  return true;
}

std::int64_t TDbPrimeIndex::LargestOffset() const { return FList ? FList->LargestOffset() : 0; }

std::int64_t TDbPrimeIndex::LargestOffsetKnown(bool& Exact) const {
  Exact = true;
  return FList ? FList->LargestOffsetKnown(Exact) : 0;
}

std::int64_t TDbPrimeIndex::SavedOffsetOf(std::int32_t ObjectNo) const {
  return ObjectNo >= 0 && static_cast<std::size_t>(ObjectNo) < FSavedOffsets.size()
             ? FSavedOffsets[static_cast<std::size_t>(ObjectNo)]
             : 0;
}

}  // namespace Sharevault
