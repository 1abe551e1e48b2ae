// Blocks of the data file: allocation (a free block of the size, else an append under the
// register lock), release and the filler. The layout is drawn in DataBlocks.h.

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/PositionedIO.h"
#include "Platform/RangeLockPoll.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/TDbFreeSpaceObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// The filler goes out in pieces of this size.
constexpr std::int64_t FillerPiece = 100000;

// How long a release waits for the readers of a block (see HoldBlockForRelease).
constexpr std::int64_t LeftBlockWaitMs = 5000;

void PutWord(std::vector<std::uint8_t>& Out, std::size_t At, std::uint32_t Value) {
  for (int I = 0; I < 4; ++I) Out[At + I] = static_cast<std::uint8_t>(Value >> (8 * I));
}

std::uint32_t WordAt(const std::uint8_t* Bytes) {
  return static_cast<std::uint32_t>(Bytes[0]) | (static_cast<std::uint32_t>(Bytes[1]) << 8) |
         (static_cast<std::uint32_t>(Bytes[2]) << 16) |
         (static_cast<std::uint32_t>(Bytes[3]) << 24);
}

}  // namespace

// Writes Count filler bytes: 67 'A' then zeros, in pieces of at most 100000 bytes.
void TKVMultiUserDBObjectFile::WriteJunkDataToStream(Platform::TStream& S, std::int64_t Count) {
  std::vector<std::uint8_t> Piece(
      static_cast<std::size_t>(Count < FillerPiece ? Count : FillerPiece), 0);
  for (std::size_t I = 0; I < Piece.size() && I < FillerLetters; ++I) Piece[I] = 'A';
  bool First = true;
  while (Count > 0) {
    const std::int64_t N = Count < FillerPiece ? Count : FillerPiece;
    if (!First)
      std::fill(Piece.begin(), Piece.begin() + std::min<std::int64_t>(N, FillerLetters), 0);
    S.WriteBuffer(Piece.data(), N);
    Count -= N;
    First = false;
  }
}

// A free block of exactly PayloadSize, claimed for ObjectNo with Content (Size bytes, when
// given) written into it first; its payload offset or 0. Takes one step of the scan for
// free blocks first, but never while the register lock is held (see PrepareFreeSpace).
// Held: see TCacheOfFreeData::NextLocation.
std::int64_t TKVMultiUserDBObjectFile::FindExistSpareSpace(std::uint32_t PayloadSize,
                                                           std::int32_t ObjectNo,
                                                           const void* Content, std::int64_t Size,
                                                           const std::function<void()>& Held) {
  if (PayloadSize == 0 || !FTheFile) return 0;
  // Nothing scans the file under the register lock: every other process's new object would
  // wait for the scan. Under the lock only the blocks already known are tried, and the block
  // is appended when none of them is free.
  if (!FFreeSpaceObj) FFreeSpaceObj = std::make_unique<TDbFreeSpaceObject>(this, FTheFile.get());
  return FFreeSpaceObj->ExistingFree(PayloadSize, ObjectNo, !HoldsRegisterLock(),
                                     TBlockContent{Content, Size}, Held);
}

// One step of the scan for free blocks (one window of the data file at most): called before
// a new object takes the register lock. Nothing while the lock is held.
void TKVMultiUserDBObjectFile::PrepareFreeSpace() {
  if (!FTheFile || FRemoteFile || HoldsRegisterLock()) return;
  if (!FFreeSpaceObj) FFreeSpaceObj = std::make_unique<TDbFreeSpaceObject>(this, FTheFile.get());
  FFreeSpaceObj->Prepare();
}

// Gives ThisIndex a block for a stream of StreamSize bytes: a free block of the size, else
// a new one appended under the register lock; sets its offset (0 when none could be had)
// and block size. The block carries Content (when given) before it carries ThisIndex's
// number: an appended one in the write of its header, a free one written before its claim.
// True then, and the caller need not write the stream again. An append the disk takes only
// in part is cut off again. Raises "AllocateFileSpace::" + "Object too Large For File",
// "Data File Full" or a lock or write failure.
bool TKVMultiUserDBObjectFile::AllocateFileSpace(TKVIndexObject* ThisIndex, std::int64_t StreamSize,
                                                 Platform::TMemoryStream* Content) {
  bool ContentWritten = false;
  try {
    if (!FTheFile) throw EInvalidPersistentFileAction("Object File Not Open");
    const std::int64_t Size = PayloadSizeFor(StreamSize);
    if (Size < 0) throw EInvalidPersistentFileAction("Object too Large For File");
    const auto Payload = static_cast<std::uint32_t>(Size);
    // What of the stream the block carries when this allocation hands it over.
    const std::int64_t Carried =
        Content != nullptr ? std::min<std::int64_t>(Content->Size(), Payload) : 0;
    std::int64_t Offset = 0;
    if (!BulkUpdateInProgress()) {
      // A new object's first save holds the register lock kept since its number was given
      // out, for the block it appends when no free one is found. A free block found needs no
      // lock but its own range lock: the register lock goes back as soon as the block is
      // held and found free, and the stream and the number are written into it after. The
      // new record stays held to the end of the save, so a switch of the encryption, which
      // takes the register lock next, meets the record only once it names its block, with
      // the stream scrambled as the switch expects of every record it converts: under the
      // state read while the register lock was held.
      const bool KeptForThis = FRegisterLock.NewObjectLockFor() == ThisIndex;
      const std::function<void()> GiveBackFirst = [this, ThisIndex] {
        GiveBackNewObjectLock(ThisIndex);
        if (FFreeBlockHeldTestHook) FFreeBlockHeldTestHook();
      };
      Offset = FindExistSpareSpace(Payload, ThisIndex->index(),
                                   Carried > 0 ? Content->Memory() : nullptr, Carried,
                                   KeptForThis ? GiveBackFirst : std::function<void()>());
      ContentWritten = Offset != 0 && Carried > 0;
    }
    if (Offset == 0 && Payload != 0) {
      // Appends are serialised by the register lock. A bulk update, a server session or
      // this very object (while it already holds the lock file) has it already; taking it
      // again here would wait on ourselves.
      std::unique_ptr<Platform::TStream> LockStream;
      const bool TookLock = [&] {
        if (HoldsRegisterLock()) return false;
        const TDbRegisterLock::TShortHold Short(FRegisterLock, false);
        return LoadRegisterList(LockStream, true, 0);
      }();
      auto GiveBack = [&] {
        if (!TookLock) return;
        // The holding recorded in the control object ends first, while the lock is still
        // held; a failure there only leaves the record to lapse with its time-out.
        if (FDBRemControlObj != nullptr && !FRegisterLock.SavingControl()) {
          try {
            FDBRemControlObj->ReleaseRegisterLock();
          } catch (const Platform::Exception& E) {
            LogAMessage("AllocateFileSpace::" + AnsiString(E.Message().c_str()));
          }
        }
        // Lets go of the lock file; the register list is not rewritten.
        FRegisterLock.LetGo(std::move(LockStream));
        FRegisterLock.ForgetListAsRead();
        FRegisterLock.SetHeld(BulkUpdateInProgress() || FRegisterLock.SessionBased());
      };
      try {
        if (HoldsRegisterLock()) {
          // Only the holder of the register lock appends: an end learnt under this hold is
          // still the file's end.
          const std::int64_t Known = FRegisterLock.KnownDataEnd();
          const std::int64_t End = Known >= 0 ? Known : FTheFile->Size();
          FRegisterLock.SetKnownDataEnd(-1);
          if (End + Payload + BlockHeaderSize > DataFileLimit) {
            throw EInvalidPersistentFileAction("Data File Full");
          }
          Platform::TPolledRangeLock Range(
              FTheFile->Handle(), static_cast<std::uint64_t>(End), Payload + BlockHeaderSize,
              Platform::TRangeLockKind::Exclusive, EngineConfig().LockPoll);
          if (!Range.Locked())
            throw EInvalidPersistentFileAction("Unable to lock in AllocateFileSpace");
          // The record first: a block whose number the prime index does not hold yet would
          // read, after a kill, as a record lost from a prime index cut short. A new object's
          // record was written under this very hold, the one kept for its block.
          if (FRegisterLock.NewObjectLockFor() != ThisIndex)
            EnsureRecordBeforeBlock(ThisIndex->index());
          // Header, the stream it is appended for and the filler after it in one write: a
          // reader never meets a header without its block, and the block never holds filler
          // where its stream belongs.
          std::vector<std::uint8_t> Block(Payload + BlockHeaderSize, 0);
          PutWord(Block, 0, OneOHWord);
          PutWord(Block, 8, Payload + BlockHeaderSize);
          PutWord(Block, 12, static_cast<std::uint32_t>(ThisIndex->index()));
          if (Carried > 0) std::memcpy(&Block[BlockHeaderSize], Content->Memory(), Carried);
          for (std::uint32_t I = static_cast<std::uint32_t>(Carried);
               I < Payload && I < FillerLetters; ++I)
            Block[BlockHeaderSize + I] = 'A';
          const std::int64_t Written = Platform::WriteAt(*FTheFile, End, Block.data(),
                                                         static_cast<std::int64_t>(Block.size()));
          if (Written != static_cast<std::int64_t>(Block.size())) {
            // A part written (a full disk): the file goes back to where the block began,
            // so that nothing half of a block stays at its end.
            if (Written > 0) {
              try {
                FTheFile->SetSize(End);
              } catch (const Platform::Exception&) {
                // The cut failed too: the scan and the rebuild stop at a half block.
              }
            }
            throw Platform::Exception("Why oh Why Write Junk");
          }
          Offset = End + BlockHeaderSize;
          ContentWritten = Carried > 0;
          NoteOwnAppend(End, Payload + BlockHeaderSize);
          if (FFreeSpaceObj) FFreeSpaceObj->Appended(End, Payload + BlockHeaderSize);
        }
      } catch (...) {
        GiveBack();
        throw;
      }
      GiveBack();
    }
    ThisIndex->SetCurrentOffset(Offset);
    ThisIndex->FCurAllocSize = Payload;
    ThisIndex->FAllocSizeReadAt = Payload != 0 ? Offset : 0;
    if (Payload == 0) ThisIndex->SetNew();
    // The lock kept since this new object's number was given out ends with its block.
    GiveBackNewObjectLock(ThisIndex);
  } catch (const Platform::Exception& E) {
    try {
      GiveBackNewObjectLock(ThisIndex);
    } catch (...) {
      // Closed all the same; the allocation's failure is the one reported.
    }
    throw EInvalidPersistentFileAction("AllocateFileSpace::" + E.Message());
  }
  return ContentWritten;
}

// Takes the whole block whose payload lies at Offset for its release (AllocSize: the size
// expected, 0 = any) and answers its length. A reader holds a block's range only while it
// reads it: its hold is waited out, as the lock file's is, in rounds of the engine's lock poll
// (LeftBlockWaitMs). Raises "Attempting to Release Invalid Space On File" for a block of
// another size, "Unable to lock in ReleaseFileSpace" when held past the wait.
std::uint32_t TKVMultiUserDBObjectFile::HoldBlockForRelease(
    std::int64_t Offset, std::uint32_t AllocSize, std::optional<Platform::TPolledRangeLock>& Hold) {
  if (!FTheFile || Offset < 8 + BlockHeaderSize) {
    throw EInvalidPersistentFileAction("Attempting to Release Invalid Space On File");
  }
  std::uint8_t Length[4] = {};
  Platform::ReadAt(*FTheFile, Offset - 8, Length, 4);
  const std::uint32_t L = WordAt(Length);
  if (!IsAValidAllocationBlk(L) || (AllocSize != 0 && L - BlockHeaderSize != AllocSize)) {
    throw EInvalidPersistentFileAction("Attempting to Release Invalid Space On File");
  }
  Platform::TRangeLockPoll Wait = EngineConfig().LockPoll;
  Wait.PollLimitMs = std::max(Wait.PollLimitMs, LeftBlockWaitMs);
  Hold.emplace(FTheFile->Handle(), static_cast<std::uint64_t>(Offset - 8), L,
               Platform::TRangeLockKind::Exclusive, Wait);
  if (!Hold->Locked()) throw EInvalidPersistentFileAction("Unable to lock in ReleaseFileSpace");
  return L;
}

// Writes the block held by HoldBlockForRelease free; with Owner (not 0) only while it still
// carries that number: False, nothing written, when it carries another (freed meanwhile, or
// taken again since).
bool TKVMultiUserDBObjectFile::FreeHeldBlock(std::int64_t Offset, std::uint32_t Length,
                                             std::int32_t Owner) {
  if (Owner != 0) {
    std::uint8_t Number[4] = {};
    Platform::ReadAt(*FTheFile, Offset - 4, Number, 4);
    if (static_cast<std::int32_t>(WordAt(Number)) != Owner) return false;
  }
  const std::uint8_t Zero[4] = {0, 0, 0, 0};
  if (Platform::WriteAt(*FTheFile, Offset - 4, Zero, 4) != 4) {
    throw EInvalidPersistentFileAction("Unable to Unlock in ReleaseFileSpace");
  }
  if (FFreeSpaceObj)
    FFreeSpaceObj->AddFreeSpaceObject(Length - BlockHeaderSize, TFreeDataRecord{Offset, Length});
  return true;
}

// Frees the block whose payload lies at Offset (AllocSize: the size expected, 0 = any; Owner:
// see FreeHeldBlock). Raises "ReleaseFileSpace::" + the texts above.
bool TKVMultiUserDBObjectFile::ReleaseBlockAt(std::int64_t Offset, std::uint32_t AllocSize,
                                              std::int32_t Owner) {
  try {
    std::optional<Platform::TPolledRangeLock> Hold;
    const std::uint32_t L = HoldBlockForRelease(Offset, AllocSize, Hold);
    return FreeHeldBlock(Offset, L, Owner);
  } catch (const Platform::Exception& E) {
    throw EInvalidPersistentFileAction("ReleaseFileSpace::" + E.Message());
  }
}

// Marks ThisIndex's block free (its record is the caller's to change).
void TKVMultiUserDBObjectFile::ReleaseFileSpace(TKVIndexObject* ThisIndex) {
  if (ThisIndex == nullptr) return;
  ReleaseBlockAt(ThisIndex->CurrentOffset(), ThisIndex->CurrentAllocSize());
}

}  // namespace Sharevault
