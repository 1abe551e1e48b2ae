// Blocks against records: a block of the data file carries the number of the object it holds,
// and that number must have a record in the prime index, or it would be handed out again.
//
//   block at B:  B+0 AA AA AA AA | B+4 zero flag (0) | B+8 length L | B+12 object number |
//                B+16 payload ... | next block at B+L
//
// Invariant between processes: no block owned by number N is written before the prime index
// holds record N. AllocateNewIndex appends the record under the register lock before the
// object's first block; a bulk update, which hands its numbers out from memory, appends zero
// records up to N before it appends a block for N (EnsureRecordBeforeBlock). A reader that
// sees a block therefore finds its record once it reads the prime index's length afterwards,
// and a data file holding a block of a number at or past the prime index's end means that the
// prime index lost records (it was cut short): the open notices it in the blocks past the
// last one any record names, and a new number is given out only after the blocks appended
// since the last look were seen.

#include <algorithm>
#include <string>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/PositionedIO.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// 64 KiB: the headers of hundreds of small blocks in one read.
constexpr std::int64_t CoverageWindow = 64 * 1024;
// The least of the data file the open's look may pass from the largest offset among the
// records it read before it reads every record for the largest offset of all.
constexpr std::int64_t CoverageLookBudget = 256 * 1024;

std::uint32_t CoverageWord(const std::uint8_t* Bytes) {
  return static_cast<std::uint32_t>(Bytes[0]) | static_cast<std::uint32_t>(Bytes[1]) << 8 |
         static_cast<std::uint32_t>(Bytes[2]) << 16 | static_cast<std::uint32_t>(Bytes[3]) << 24;
}

}  // namespace

// The highest object number carried by the sound blocks from Position (a block boundary)
// on; Position is left where the look stopped: the end of the file, or a block that is
// damaged or not yet written whole, or the first block starting Budget bytes or more past
// where it began (when Budget is not negative). FileEnd (when given) receives the file's
// length the look went by.
std::int32_t TKVMultiUserDBObjectFile::HighestOwnerFrom(std::int64_t& Position,
                                                        std::int64_t* FileEnd,
                                                        std::int64_t Budget) {
  std::int32_t Highest = 0;
  const std::int64_t End = FTheFile->Size();
  if (FileEnd != nullptr) *FileEnd = End;
  const std::int64_t Stop = Budget >= 0 ? Position + Budget : End;
  std::vector<std::uint8_t> Window;
  std::int64_t WindowAt = 0;
  while (Position + BlockHeaderSize <= End && Position < Stop) {
    if (Position < WindowAt ||
        Position + BlockHeaderSize > WindowAt + static_cast<std::int64_t>(Window.size())) {
      // No more than the file holds from here: the look from the last blocks at an open
      // fills no more memory than they take.
      const std::int64_t Want = std::min(CoverageWindow, End - Position);
      Window.resize(static_cast<std::size_t>(Want));
      const std::int64_t Got = Platform::ReadAt(*FTheFile, Position, Window.data(), Want);
      Window.resize(static_cast<std::size_t>(Got > 0 ? Got : 0));
      WindowAt = Position;
      if (Got < BlockHeaderSize) break;
    }
    const std::uint8_t* Head = Window.data() + (Position - WindowAt);
    const std::uint32_t Length = CoverageWord(Head + 8);
    // A damaged stretch, or an append another process has not finished: the look stops
    // here, and the next one starts here again.
    if (CoverageWord(Head) != OneOHWord || CoverageWord(Head + 4) != 0 ||
        !IsAValidAllocationBlk(Length) || Position + Length > End)
      break;
    const auto Owner = static_cast<std::int32_t>(CoverageWord(Head + 12));
    if (Owner > Highest) Highest = Owner;
    Position += Length;
  }
  return Highest;
}

// The blocks that carry one of Numbers, in file order, as a walk over every block head from
// the first finds them (one read per 64 KiB of heads). The walk ends at the file's end as it
// was when the walk began, or at a damaged block or an append not finished (logged).
std::vector<TKVMultiUserDBObjectFile::TNumberedBlock> TKVMultiUserDBObjectFile::BlocksCarrying(
    std::vector<std::int32_t> Numbers) {
  std::vector<TNumberedBlock> Found;
  if (!FTheFile || Numbers.empty()) return Found;
  std::sort(Numbers.begin(), Numbers.end());
  const std::int64_t End = FTheFile->Size();
  std::vector<std::uint8_t> Window;
  std::int64_t WindowAt = 0;
  std::int64_t Position = 8;
  while (Position + BlockHeaderSize <= End) {
    if (Position + BlockHeaderSize > WindowAt + static_cast<std::int64_t>(Window.size())) {
      const std::int64_t Want = std::min(CoverageWindow, End - Position);
      Window.resize(static_cast<std::size_t>(Want));
      const std::int64_t Got = Platform::ReadAt(*FTheFile, Position, Window.data(), Want);
      Window.resize(static_cast<std::size_t>(Got > 0 ? Got : 0));
      WindowAt = Position;
      if (Got < BlockHeaderSize) break;
    }
    const std::uint8_t* Head = Window.data() + (Position - WindowAt);
    const std::uint32_t Length = CoverageWord(Head + 8);
    if (CoverageWord(Head) != OneOHWord || CoverageWord(Head + 4) != 0 ||
        !IsAValidAllocationBlk(Length) || Position + Length > End) {
      LogAMessage("BlocksCarrying::Walk stopped at " + AnsiString(std::to_string(Position)));
      break;
    }
    const auto Owner = static_cast<std::int32_t>(CoverageWord(Head + 12));
    if (Owner != 0 && std::binary_search(Numbers.begin(), Numbers.end(), Owner))
      Found.push_back({Owner, Position + BlockHeaderSize});
    Position += Length;
  }
  return Found;
}

AnsiString TKVMultiUserDBObjectFile::ShortIndexText(std::int32_t Owner) {
  return "Index File " + FPrimeIndex.FileName() + " has no record of object " +
         AnsiString(std::to_string(Owner)) +
         ", whose block the data file holds: rebuild the indexes (ForceIndexRebuild, or set the "
         "prime index aside) while no other process has the database open";
}

// At open: a block past those the records name that carries a number the prime index has
// no record of means the prime index was cut short. It is set aside and rebuilt from the
// blocks; refused with EInvalidPersistentFileAction "Index File <name> has no record of
// object <n>, ..." (naming the rebuild) while another process has the database open.
void TKVMultiUserDBObjectFile::CheckIndexCoversDataFile() {
  FCheckedDataEnd = 0;
  if (FRemoteFile || !FTheFile || !FPrimeIndex.IsOpen() || !FPrimeIndex.ListIfMade()) return;
  // The blocks no record names lie past the last block a record names: blocks are appended,
  // and a block is reused only for a number the prime index holds. The open reads only the
  // records at the prime index's ends; the block of the largest offset among them lies no
  // further on than the last one any record names, and the look from there passes every
  // block from that one on when it reaches the file's end. Where it stops short (a damaged
  // block, an append not finished, or further than a read of every record), the look starts
  // again from the largest offset of all the records, which are read for it.
  bool Exact = false;
  std::int64_t Last = FPrimeIndex.LargestOffsetKnown(Exact);
  std::int64_t Position = Last > 0 ? Last - BlockHeaderSize : 8;
  std::int64_t End = 0;
  std::int32_t Highest = HighestOwnerFrom(
      Position, &End,
      Exact ? -1 : std::max<std::int64_t>(FPrimeIndex.EndOfFile() + 1, CoverageLookBudget));
  if (!Exact && Position != End) {
    Last = FPrimeIndex.LargestOffset();
    Position = Last > 0 ? Last - BlockHeaderSize : 8;
    Highest = HighestOwnerFrom(Position);
  }
  FCheckedDataEnd = Position;
  if (Highest < FPrimeIndex.RecordsOnFile()) return;
  // The prime index lost records: set aside and rebuilt from the blocks, it gets them back.
  LogAMessage(ShortIndexText(Highest));
  try {
    ForceIndexRebuild();
  } catch (const Platform::Exception&) {
    throw EInvalidPersistentFileAction(ShortIndexText(Highest).ToStdString());
  }
  LogAMessage("Index File " + FPrimeIndex.FileName() + " set aside and rebuilt");
  RecoverIndexs();
  BuildIndexRefList();
  FCheckedDataEnd = 0;
}

// Before ObjectNo is given out (under the register lock): raises the same error when a
// block appended since the last look carries ObjectNo or a higher number.
// The data file's length it reads is the file's end for as long as this hold lasts (only the
// holder appends): the block appended next under it needs no second look (NoteOwnAppend).
void TKVMultiUserDBObjectFile::CheckNoBlockOwnsNumber(std::int32_t ObjectNo) {
  if (FRemoteFile || !FTheFile || FCheckedDataEnd <= 0) return;
  std::int64_t Position = FCheckedDataEnd;
  std::int64_t End = -1;
  const std::int32_t Highest = HighestOwnerFrom(Position, &End);
  FCheckedDataEnd = Position;
  FRegisterLock.SetKnownDataEnd(End);
  if (Highest >= ObjectNo)
    throw EInvalidPersistentFileAction(ShortIndexText(Highest).ToStdString());
}

// Before a block of ObjectNo is appended: the prime index holds record ObjectNo (zero
// records are appended up to it, as a bulk update hands its numbers out from memory).
void TKVMultiUserDBObjectFile::EnsureRecordBeforeBlock(std::int32_t ObjectNo) {
  if (FRemoteFile || !FPrimeIndex.IsOpen() || ObjectNo <= 0) return;
  const std::int64_t Need = (static_cast<std::int64_t>(ObjectNo) + 1) * RObjRefSize;
  const std::int64_t Have = FPrimeIndex.File()->Size();
  if (Have >= Need) return;
  // Zero records, as AllocateNewIndex appends them; the bulk update's end writes them whole.
  const std::vector<std::uint8_t> Zeros(static_cast<std::size_t>(Need - Have), 0);
  if (Platform::WriteAt(*FPrimeIndex.File(), Have, Zeros.data(), Need - Have) != Need - Have) {
    // Part of it may have reached the file (a full disk): the file goes back to its end
    // before, so that no other process reads a record this one will not write.
    FPrimeIndex.CutTo(Have);
    throw EInvalidPersistentFileAction("AllocateNewIndex::Stream write error");
  }
  FPrimeIndex.RefreshEndOfFile();
}

// A block of Length this object appended at At under the register lock, whole, for a number
// the prime index holds: the file now ends after it, and when the last look had reached At,
// the next look starts after it (it carries no number past the records). So a process that
// alone makes new objects reads no block header again for them.
void TKVMultiUserDBObjectFile::NoteOwnAppend(std::int64_t At, std::uint32_t Length) {
  FRegisterLock.SetKnownDataEnd(At + Length);
  if (FCheckedDataEnd == At) FCheckedDataEnd = At + Length;
}

}  // namespace Sharevault
