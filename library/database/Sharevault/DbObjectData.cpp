// Writing an object's stream into its block and reading it back.
//
// A save, in this order: lock the record (the disk record is adopted); take the block size
// from the file (another process may have moved the object); find a block: a new object or
// a stream that outgrew its block gets a new one, which carries the stream before it carries
// the object's number (a block found free still holds its last owner's bytes); otherwise
// write the stream under the range lock of the written bytes; write the record back
// unlocked, stamped, while the file still carries this database's id in it. A save that
// moved the object holds the block it leaves (waiting out its readers; the move fails when it
// cannot), writes the record naming the new block with the id still in it, frees the block it
// left and only then unlocks. So a failure at any step leaves the object readable where its
// record points, a block never carries a number over another object's stream, a second block
// of the object outlives a kill only under its dead holder's lock (whose forced release frees
// it), and a lock forced away during the save fails the save instead of losing it quietly.

#include <optional>
#include <string>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/PositionedIO.h"
#include "Platform/RangeLockPoll.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TDbRecordLocks.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// Whether a write of Size bytes at Offset lies within one of the pages the system writes in:
// a process killed during such a write leaves all of it or none.
bool WriteCannotBeCut(std::int64_t Offset, std::int64_t Size) {
  const std::int64_t Page = Platform::WritePageSize();
  return Size <= 0 || Offset / Page == (Offset + Size - 1) / Page;
}

std::uint32_t BlockWord(const std::uint8_t* Bytes) {
  return static_cast<std::uint32_t>(Bytes[0]) | (static_cast<std::uint32_t>(Bytes[1]) << 8) |
         (static_cast<std::uint32_t>(Bytes[2]) << 16) |
         (static_cast<std::uint32_t>(Bytes[3]) << 24);
}

// 1 MiB: a block up to this much longer than its first read is read on at once, the read
// itself telling where the file ends; for a longer one the file's size is asked first, so
// that a damaged length never has its memory made.
constexpr std::int64_t ReadOnUnchecked = 1 << 20;

// How often a read looks again at the record of an object that saves keep moving before it
// takes the block it names for damage.
constexpr int MovingObjectLooks = 1000;

}  // namespace

// Stores Strm as the object's data under its record lock. Raises (with "PutStream::" in
// front for failures after the lock) and never answers True for data it did not write.
// With ExpectLastWrite, a record whose LastWrite differs from it once the lock is taken (it
// was written since the caller read it) is unlocked unchanged and False answered.
bool TKVMultiUserDBObjectFile::PutStream(Platform::TMemoryStream& Strm, TKVIndexObject* ThisIndex,
                                         bool EncryptFirst,
                                         const Platform::TDateTime* ExpectLastWrite) {
  if (ThisIndex == nullptr) return false;
  CheckUsedWhereOpened();
  if (EncryptFirst) DoObjectStrmEncryptionIfRequired(Strm, ThisIndex->index(), true);
  if (FRemoteFile) return RemoteRecords().Put(Strm, *ThisIndex);
  if (ThisIndex->BlankIndx()) throw EInvalidPersistentFileAction("FBlankIndx in Put");
  // Outside a bulk update the save holds its record's 24-byte range from the lock to the
  // unlock: the lock id goes in, the payload is written and the record goes back under one
  // hold. So a reader holding the record's shared range reads a record and the payload it
  // points at, whole; and as a forced release takes that range too, the id cannot be taken
  // away meanwhile, and the unlock need not read the record again. Only a save that needs a
  // block lets the range go while it gets one (which may wait for the register lock), and
  // takes it again, checking the id is still its own, before it writes.
  const bool Bulk = BulkUpdateInProgress();
  std::optional<Platform::TPolledRangeLock> Held;
  const auto RecordStep = [](const auto& Step) {
    try {
      return Step();
    } catch (const Platform::Exception& E) {
      throw Platform::Exception("LockUnlockIndex::" + E.Message());
    }
  };
  // A new object's record this object holds since before it wrote it, under the register
  // lock it still holds: nobody else has read or locked it, so it is written once, by the
  // unlock, with no lock id written into it first.
  std::intptr_t NewHandle = -1;
  std::uint64_t NewOffset = 0;
  const bool NewRecord = !Bulk && FRegisterLock.TakeNewRecordHold(ThisIndex, NewHandle, NewOffset);
  if (NewRecord)
    Held.emplace(Platform::TPolledRangeLock::TAdopt{}, NewHandle, NewOffset, RObjRefSize);
  const bool Locked =
      NewRecord ||
      (Bulk ? LockUnlockIndex(ThisIndex, true, FRegisterLock.ProcessLockId()) : RecordStep([&] {
        RecordLocks().HoldRange(*ThisIndex, Held);
        return RecordLocks().LockUnlockHeld(*ThisIndex, true, FRegisterLock.ProcessLockId());
      }));
  if (!Locked) throw EInvalidPersistentFileAction("Attempt to Write Object Locked by other User");
  // Writes the record back unlocked; False when the lock was taken away meanwhile.
  const auto Unlock = [&] {
    if (!Held) return UnlockOwnRecord(ThisIndex);
    const bool Done = RecordStep([&] { return RecordLocks().UnlockOwnHeld(*ThisIndex, false); });
    Held.reset();
    return Done;
  };
  // A switch of the encryption runs as a bulk update, under the register lock: a new record's
  // save has held that lock since before its stream was scrambled, and holds the record itself
  // to its end, so the switch converts the record only once the save has written it.
  if (EncryptFirst && !NewRecord && !StaysInClear(Strm) &&
      RefreshEncryptedFromMagic() != FEncryption.ScrambledUnder()) {
    // Another process switched the encryption between this stream's scrambling and the
    // lock: written now, it would be read back under the wrong state.
    Unlock();
    LogAMessage("Encryption changed during save::" +
                AnsiString(std::to_string(ThisIndex->index())));
    return false;
  }
  const std::int64_t Size = Strm.Size();
  const RObjRef Adopted = ThisIndex->CurrentIndexRecord();
  if (ExpectLastWrite != nullptr && Adopted.LastWrite != *ExpectLastWrite) {
    // Written by another process after the caller's check and before this lock: the caller's
    // copy is stale. The record goes back as found, unstamped, so that the writer's change
    // stands and the next save of a refreshed copy is not refused again.
    Unlock();
    return false;
  }
  std::int64_t LeftOffset = 0;  // the block the object leaves, freed once the record is written
  std::uint32_t LeftSize = 0;
  // The block left, held from before the record names the new one until it is free: a move
  // is on file only with the block it left freed (see below).
  std::optional<Platform::TPolledRangeLock> LeftHeld;
  std::uint32_t LeftLength = 0;
  bool Lost = false;           // the lock was forced away while the range was let go
  bool StreamWritten = false;  // written into the block found for it, before its claim
  std::string Failure;
  try {
    const std::int64_t Was = ThisIndex->CurrentOffset();
    if (Was > 0 && (ThisIndex->FAllocSizeReadAt != Was ||
                    !IsAValidAllocationBlk(ThisIndex->FCurAllocSize + BlockHeaderSize))) {
      // The size of the block the record points at now, when this process has not read that
      // block's length yet: the object may have moved since it last looked. A block never
      // changes its length, so a length once read for an offset stands.
      std::uint8_t Length[4] = {};
      Platform::ReadAt(*FTheFile, Was - 8, Length, 4);
      const std::uint32_t L = BlockWord(Length);
      if (!IsAValidAllocationBlk(L)) {
        throw EInvalidPersistentFileAction(
            "Invalid Index Record Allocation=" +
            std::to_string(static_cast<std::int64_t>(L) - BlockHeaderSize));
      }
      ThisIndex->FCurAllocSize = L - BlockHeaderSize;
      ThisIndex->FAllocSizeReadAt = Was;
    } else if (Was <= 0) {
      ThisIndex->FCurAllocSize = 0;
    }
    const std::int64_t Alloc = ThisIndex->CurrentAllocSize();
    const char* MovePrefix = nullptr;
    std::int64_t MoveTo = Size;  // the stream size the new block is chosen for
    // The record's range is let go while a block is found only when that may wait for the
    // register lock; under a register lock this database holds already (a new object's
    // first save) it stays held.
    const bool KeepHeld = HoldsRegisterLock();
    if (Was <= 0) {
      if (!KeepHeld) Held.reset();
      StreamWritten = AllocateFileSpace(ThisIndex, Size, &Strm);
    } else if (Size > Alloc) {
      MovePrefix = "PutStream Alloc::";
    } else if (ThisIndex->AllowCompressFileSpace() && Size < Alloc / 2) {
      MovePrefix = "PutStream Alloc Smaller::";
    } else if (!WriteCannotBeCut(Was, Size) && !FEncryption.SwapRunning() &&
               !(Bulk && ThisIndex->DiskRecord().FileOffset != Was)) {
      // Written over the block the record points at, a stream of more than one page could
      // be cut by a kill between two pages, leaving neither version. It goes to another
      // block of the same size, and the record is switched to it only once it is whole. (A
      // bulk update writes its records at its end: a block it gave the object itself is no
      // block the file's record points at, and is written over in place. The encryption
      // swap converts every object in place, with a snapshot taken before it.)
      MovePrefix = "PutStream Alloc::";
      MoveTo = Alloc;
    }
    if (MovePrefix != nullptr) {
      LeftOffset = Was;
      LeftSize = static_cast<std::uint32_t>(Alloc);
      if (!KeepHeld) Held.reset();
      try {
        StreamWritten = AllocateFileSpace(ThisIndex, MoveTo, &Strm);
        if (ThisIndex->CurrentOffset() <= 0) {
          throw EInvalidPersistentFileAction("No File Space Allocated");
        }
      } catch (const Platform::Exception& E) {
        // The object stays where it was.
        ThisIndex->FCurrentIndexRecord = Adopted;
        ThisIndex->FCurAllocSize = LeftSize;
        ThisIndex->FAllocSizeReadAt = LeftOffset;
        LeftOffset = 0;
        StreamWritten = false;
        throw EInvalidPersistentFileAction(MovePrefix + E.Message());
      }
    }
    if (Size > 0 && ThisIndex->CurrentOffset() <= 0) {
      throw EInvalidPersistentFileAction("No File Space Allocated");
    }
    if (LeftOffset > 0 && !Bulk) {
      // A block a move leaves still carries the object's number, and a rebuild from the
      // blocks alone tells two blocks of one number apart by nothing but their sizes and
      // places: left behind, it could be filed over any later save. So it is held (its
      // readers waited out) before the record names the new block, and freed under that hold
      // before the record is unlocked. Held past the wait, the move fails and the object
      // stays where it was: a save is never reported done with the block it left in place.
      LeftLength = HoldBlockForRelease(LeftOffset, LeftSize, LeftHeld);
    }
    if (!Bulk && !Held) {
      RecordStep([&] {
        RecordLocks().HoldRange(*ThisIndex, Held);
        Lost = FPrimeIndex.ReadRecordAt(ThisIndex->index()).LockID != FRegisterLock.ProcessLockId();
        return true;
      });
      if (Lost) Held.reset();
    }
    if (Size > 0 && !Lost && !StreamWritten) {
      const std::int64_t At = ThisIndex->CurrentOffset();
      Platform::TPolledRangeLock Range(
          FTheFile->Handle(), static_cast<std::uint64_t>(At), static_cast<std::uint64_t>(Size),
          Platform::TRangeLockKind::Exclusive, EngineConfig().LockPoll);
      if (!Range.Locked()) {
        throw EInvalidPersistentFileAction("Unable to lock in Put Stream ::" +
                                           WindowsErrorString(0).ToStdString());
      }
      if (Platform::WriteAt(*FTheFile, At, Strm.Memory(), Size) != Size) {
        throw EInvalidPersistentFileAction("Stream write error");
      }
    }
  } catch (const Platform::Exception& E) {
    Failure = "PutStream::" + E.Message();
    if (LeftOffset > 0) {
      // Moved, then failed: the new block goes back, the record keeps the old one.
      try {
        ReleaseBlockAt(ThisIndex->CurrentOffset(), ThisIndex->CurrentAllocSize(),
                       ThisIndex->index());
      } catch (...) {
      }
      ThisIndex->FCurrentIndexRecord = Adopted;
      ThisIndex->FCurAllocSize = LeftSize;
      LeftOffset = 0;
      LeftHeld.reset();
    }
  }
  // Stamped after the record this save replaces, as adopted from the file under the lock.
  ThisIndex->SetLastWrite(NewWriteStamp(Adopted.LastWrite));
  if (!Lost && Failure.empty() && LeftOffset > 0 && Held) {
    // A move: the record names the new block while it still carries this database's id, the
    // block left is freed under the hold taken before, and only then is the record unlocked.
    // A process killed between the two leaves two blocks carrying the object's number, and
    // the record locked: no one saves the object again until the dead holder's lock is
    // forced away, and the forced release frees every block of the number but the one the
    // record names (ForceLockReleaseIn), so that a rebuild from the blocks alone (the prime
    // index lost) meets the left block only beside the version that replaced it, never
    // beside a later one.
    RObjRef Moved = ThisIndex->CurrentIndexRecord();
    Moved.LockID = FRegisterLock.ProcessLockId();
    if (FPrimeIndex.WriteRecordAt(ThisIndex->index(), Moved)) {
      ThisIndex->SetDiskRecord(Moved);
      try {
        // Held since before the record named the new block: still the object's, no look.
        FreeHeldBlock(LeftOffset, LeftLength, 0);
      } catch (const Platform::Exception& E) {
        // The save is on file, its record names the new block; the block left could not be
        // written (the disk failed).
        LogAMessage("PutStream::" + AnsiString(E.Message()) + " " +
                    AnsiString(std::to_string(LeftOffset)));
      }
    } else {
      // The record still names the block left: the object stays there, the new block goes.
      try {
        ReleaseBlockAt(ThisIndex->CurrentOffset(), ThisIndex->CurrentAllocSize(),
                       ThisIndex->index());
      } catch (...) {
      }
      ThisIndex->FCurrentIndexRecord = Adopted;
      ThisIndex->FCurAllocSize = LeftSize;
      ThisIndex->FAllocSizeReadAt = LeftOffset;
      ThisIndex->SetLastWrite(NewWriteStamp(Adopted.LastWrite));
      Failure = "PutStream::Why oh Why Lock Failed to Write index";
    }
    LeftOffset = 0;
    LeftHeld.reset();
  }
  if (Lost || !Unlock()) {
    // Another process forced the lock away meanwhile: what it did to the record stands, and
    // this save is reported as lost, never as done. The new block goes back, as long as it
    // still carries this object (the forced release may have freed it already).
    if (LeftOffset > 0) {
      try {
        ReleaseBlockAt(ThisIndex->CurrentOffset(), ThisIndex->CurrentAllocSize(),
                       ThisIndex->index());
      } catch (...) {
      }
    }
    UpdateIndexRecord(ThisIndex);
    throw EInvalidPersistentFileAction("Attempt to Write Object Locked by other User");
  }
  if (!Failure.empty()) throw EInvalidPersistentFileAction(Failure);
  // Whether another database object saved the object since this one last did: the key lists
  // decide a key's removal without their files only when none did (TKVSupIndexRef::UpdateIndex).
  ThisIndex->FSavedOverOwn =
      NewRecord || (ThisIndex->FOwnLastWrite != 0 && Adopted.LastWrite == ThisIndex->FOwnLastWrite);
  ThisIndex->FOwnLastWrite = ThisIndex->CurrentIndexRecord().LastWrite;
  // A bulk update frees the blocks its saves left at its end, once their records are written.
  if (LeftOffset > 0 && Bulk)
    FRegisterLock.NoteBulkLeftBlock({ThisIndex->index(), LeftOffset, LeftSize});
  return true;
}

// Reads the object's record and its whole payload under one shared hold of the record's
// 24 bytes, header and payload with one read where it can: as saves write payload and
// record only while they hold that range, what is read is whole. The record becomes the
// index object's current one; False, with the data file not read, for an empty (deleted)
// record. Otherwise as UpdateIndexRecord and PopStream, which it uses where this form does
// not apply (bulk update, remote, a record past the end of the file, a damaged block).
bool TKVMultiUserDBObjectFile::ReadRecordAndStream(TKVIndexObject* ThisIndex,
                                                   Platform::TMemoryStream& Strm,
                                                   bool DecryptAfter) {
  const auto Apart = [&] {
    UpdateIndexRecord(ThisIndex);
    if (ThisIndex->CurrentIndexRecord().Status == EmptyRecordStatus &&
        ThisIndex->ConfirmDeleteStatus()) {
      return false;
    }
    PopStream(Strm, ThisIndex, DecryptAfter);
    return true;
  };
  if (ThisIndex == nullptr) return false;
  CheckUsedWhereOpened();
  if (FRemoteFile || !FTheFile || !FPrimeIndex.IsOpen() || BulkUpdateInProgress()) return Apart();
  const std::int32_t N = ThisIndex->index();
  const std::int64_t P = static_cast<std::int64_t>(N) * RObjRefSize;
  if (P >= FPrimeIndex.EndOfFile()) FPrimeIndex.RefreshEndOfFile();
  if (P >= FPrimeIndex.EndOfFile())
    return Apart();  // not in the file: the index object stays as it is
  std::vector<std::uint8_t> Block;
  std::int64_t At = 0;
  {
    Platform::TPolledRangeLock Read(FPrimeIndex.File()->Handle(), static_cast<std::uint64_t>(P),
                                    RObjRefSize, Platform::TRangeLockKind::Shared,
                                    EngineConfig().LockPoll);
    if (!Read.Locked()) throw Platform::Exception("Failed to Read Index " + std::to_string(N));
    const RObjRef Record = FPrimeIndex.ReadRecordAt(N);
    ThisIndex->SetCurrentIndexRecord(Record);
    ThisIndex->SetDiskRecord(Record);
    if (Record.Status == EmptyRecordStatus && ThisIndex->ConfirmDeleteStatus()) return false;
    At = Record.FileOffset;
    if (At <= 0) return true;  // no data: the stream stays as it is
    // The state to unscramble under is the one the file says before the block is read.
    if (DecryptAfter) RefreshEncryptedFromMagic();
    // Header and payload in one read: of the block size last seen (when it is one a block
    // can have), else of up to 1000 bytes, the sizes most objects have; a larger block is
    // read on with a second call.
    const std::int64_t Known = ThisIndex->CurrentAllocSize();
    const bool KnownValid =
        IsAValidAllocationBlk(static_cast<std::uint32_t>(Known) + BlockHeaderSize);
    const std::int64_t Guess = BlockHeaderSize + (KnownValid ? Known : 1000);
    Block.resize(static_cast<std::size_t>(Guess));
    std::int64_t Got = At < 8 + BlockHeaderSize
                           ? 0
                           : Platform::ReadAt(*FTheFile, At - BlockHeaderSize, Block.data(), Guess);
    const std::uint32_t L = Got >= BlockHeaderSize ? BlockWord(&Block[8]) : 0;
    if (!IsAValidAllocationBlk(L) || BlockWord(&Block[12]) != static_cast<std::uint32_t>(N) ||
        (L > Got && (Got < Guess ||
                     (L - Got > ReadOnUnchecked && At - BlockHeaderSize + L > FTheFile->Size())))) {
      // Damaged, not this object's block, or reaching past the data file's end (a short
      // first read already says where that lies): the long way, with its texts.
      Block.clear();
    } else if (L > Got) {
      Block.resize(L);
      Got += Platform::ReadAt(*FTheFile, At - BlockHeaderSize + Got, Block.data() + Got, L - Got);
      if (Got < L) Block.clear();
    } else {
      Block.resize(L);
    }
  }
  if (Block.empty()) {
    PopStream(Strm, ThisIndex, DecryptAfter);
    return true;
  }
  ThisIndex->FCurAllocSize = static_cast<std::uint32_t>(Block.size()) - BlockHeaderSize;
  ThisIndex->FAllocSizeReadAt = At;
  Strm.Clear();
  Strm.WriteBuffer(Block.data() + BlockHeaderSize,
                   static_cast<std::int64_t>(Block.size()) - BlockHeaderSize);
  Strm.SetPosition(0);
  if (DecryptAfter) DoObjectStrmEncryptionIfRequired(Strm, N, false);
  return true;
}

// Fills Strm with the object's whole payload (stream and filler).
void TKVMultiUserDBObjectFile::PopStream(Platform::TMemoryStream& Strm, TKVIndexObject* ThisIndex,
                                         bool DecryptAfter, const AnsiString& Reply) {
  if (ThisIndex == nullptr) return;
  CheckUsedWhereOpened();
  if (!Reply.IsEmpty() || FRemoteFile) {
    if (!Reply.IsEmpty()) {
      PopStreamFromResponse(Reply, ThisIndex, Strm);
    } else {
      RemoteRecords().Pop(Strm, *ThisIndex);
    }
    if (DecryptAfter) DoObjectStrmEncryptionIfRequired(Strm, ThisIndex->index(), false);
    return;
  }
  if (!FTheFile) return;
  // The state to unscramble under is the one the file says before the block is read.
  if (DecryptAfter) RefreshEncryptedFromMagic();
  for (int Try = 0;; ++Try) {
    const std::int64_t P = ThisIndex->CurrentOffset();
    if (P <= 0) return;
    if (P < 8 + BlockHeaderSize) {
      throw EInvalidPersistentFileAction("Invalid Index Record Allocation=0 less than zero");
    }
    std::uint8_t Header[8] = {};
    Platform::ReadAt(*FTheFile, P - 8, Header, 8);
    const std::uint32_t L = BlockWord(Header);
    if (L == BlockHeaderSize) {
      throw EInvalidPersistentFileAction("Invalid Index Record Allocation=0 less than zero");
    }
    // A length a block cannot have, or one reaching past the data file's end, is damage:
    // nothing of its size is made.
    if (L < BlockHeaderSize || L > SizeBlks.back() + BlockHeaderSize ||
        P - BlockHeaderSize + L > FTheFile->Size()) {
      throw Platform::ERangeError("Range check error");
    }
    // The whole block under a shared lock: a writer, a release or a claim of it in another
    // process holds an exclusive lock on part of it, so what is read is never half of one.
    std::vector<std::uint8_t> Block(L);
    {
      Platform::TPolledRangeLock Read(FTheFile->Handle(),
                                      static_cast<std::uint64_t>(P - BlockHeaderSize), L,
                                      Platform::TRangeLockKind::Shared, EngineConfig().LockPoll);
      if (!Read.Locked()) throw EInvalidPersistentFileAction("Unable to lock in Pop Stream");
      Platform::ReadAt(*FTheFile, P - BlockHeaderSize, Block.data(), L);
    }
    const std::uint32_t Length = BlockWord(&Block[8]);
    const auto Owner = static_cast<std::int32_t>(BlockWord(&Block[12]));
    if (Length == L && Owner == ThisIndex->index()) {
      ThisIndex->FCurAllocSize = L - BlockHeaderSize;
      ThisIndex->FAllocSizeReadAt = P;
      Strm.Clear();
      Strm.WriteBuffer(Block.data() + BlockHeaderSize, L - BlockHeaderSize);
      Strm.SetPosition(0);
      break;
    }
    // The object may have moved since its record was read: look again before recovery. A
    // save switches the record (and stamps it anew) before it frees the block it left, so
    // while the record changes from one look to the next the object is being saved, and the
    // block it names is looked at again; only a record that stayed as it was names a block
    // that is not the object's.
    const RObjRef Looked = ThisIndex->CurrentIndexRecord();
    UpdateIndexRecord(ThisIndex);
    if (Try == 0 || (Try < MovingObjectLooks && ThisIndex->CurrentIndexRecord() != Looked)) {
      continue;
    }
    if (RecoverIndexRecordAndObjStream(Strm, ThisIndex)) break;
    throw EInvalidPersistentFileAction("Invalid Index Record " + std::to_string(Owner) + "<>" +
                                       std::to_string(ThisIndex->index()));
  }
  // A stream the recovery found is read raw like any other: unscrambled here, exactly once.
  if (DecryptAfter) DoObjectStrmEncryptionIfRequired(Strm, ThisIndex->index(), false);
}

}  // namespace Sharevault
