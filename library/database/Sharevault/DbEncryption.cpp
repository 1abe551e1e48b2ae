// The encryption switch of a database and the swap that converts every object; what is
// scrambled and the data file's magic are the encryption part's (TDbEncryption.cpp).
//
// The swap, in order: bulk update (register lock); snapshot; read pass, which locks in the
// prime index every record it will convert and reads each object under the old state;
// convert pass, in place (a converted stream has the size it had, so no block moves); the
// new magic; the records unlocked; the bulk update's end. A process that saw the old magic
// finds the records locked until the new magic is there, and a save it began before the swap
// is refused by the record's changed LastWrite or by the magic check after its lock.

#include <string>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/PositionedIO.h"
#include "Platform/RangeLockPoll.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/StoredScrambler.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

AnsiString Number(std::int64_t N) { return AnsiString(std::string_view(std::to_string(N))); }

}  // namespace

// Every object read and write reads the data file's magic again first, so a process
// follows another's switch.
//
// Takes a private copy of the key; empty: nothing is scrambled. Never written anywhere.
// Reads the data file's magic again and sets the flag from it (not while this database's
// own swap runs, nor for a remote database); the flag. Every object read and write (but
// the write of a stream that stays in clear), and every read or write of a supplementary
// index file, calls it first.
bool TKVMultiUserDBObjectFile::RefreshEncryptedFromMagic() {
  return FEncryption.RefreshFromMagic(FRemoteFile ? nullptr : FTheFile.get());
}

// Scrambles (Encrypt) or unscrambles an object stream of an encrypted database from its
// byte 4 on: not a stream shorter than 6 bytes nor one of a barred class. Scrambling reads
// the magic again first; an encrypted database without a key refuses to write a stream it
// would scramble: "Encrypted Database requires a Key".
void TKVMultiUserDBObjectFile::DoObjectStrmEncryptionIfRequired(Platform::TMemoryStream& Strm,
                                                                std::int32_t ObjectNo,
                                                                bool Encrypt) {
  // A stream that is never scrambled is written the same under either state: the magic
  // need not be read for it (the control object's stores, at every take and release of the
  // register lock, are such writes).
  if (Encrypt && StaysInClear(Strm)) return;
  if (Encrypt) FEncryption.SetScrambledUnder(RefreshEncryptedFromMagic());
  FEncryption.ScrambleStream(Strm, Encrypt, [&](std::uint16_t RegIndex, std::uint16_t Version) {
    ReviewEncryption(RegIndex, Version, ObjectNo);
  });
}

// Writing the Encrypted property: only a remote database sets the flag so; a local one
// raises "Can not change encryption here. You must ForceEncrypt The Db".
void TKVMultiUserDBObjectFile::SetEncryptedProperty(bool Value) {
  if (!FRemoteFile) {
    throw EInvalidPersistentFileAction(
        "Can not change encryption here. You must ForceEncrypt The Db");
  }
  FEncryption.SetEncrypted(Value);
}

// Local: writes the magic for Value into the data file's first 4 bytes; remote: asks the
// server to ("SetEncrypted^Y" / "^N", a refusal ignored). Sets the flag.
void TKVMultiUserDBObjectFile::SetEncrypted(bool Value) {
  if (!FRemoteFile) {
    if (!FTheFile) throw EInvalidPersistentFileAction("SetEncrypted::Database not open");
    TDbEncryption::WriteMagic(*FTheFile, Value);
  }
  if (FRemoteFile) {
    // The server answers only the holder of its bulk update (the remote switch); the flag here
    // follows the call either way, as the local form's does.
    try {
      DispatchTransaction(SimpleRemoteAction(Value ? "SetEncrypted^Y" : "SetEncrypted^N"));
    } catch (const Platform::Exception&) {
    }
  }
  FEncryption.SetEncrypted(Value);
}

// Convert every object to the other state: False when the database already is in that
// state (nothing changes), else SwapEncryption.
bool TKVMultiUserDBObjectFile::ForceEncrypt() {
  if (RefreshEncryptedFromMagic()) return false;
  return SwapEncryption();
}

bool TKVMultiUserDBObjectFile::ForceDecrypt() {
  if (!RefreshEncryptedFromMagic()) return false;
  return SwapEncryption();
}

// Enters AClass in the list of classes never encrypted, registering it first when needed;
// True when it was not there yet.
bool TKVMultiUserDBObjectFile::BarClassFromEncryption(Keepsake::TPFClass AClass) {
  if (AClass == nullptr) return false;
  Tallyrack::TKVStringPtrList* List = RegisterList();
  if (List == nullptr) throw EInvalidPersistentFileAction("No Register BCFEncrypt");
  std::int32_t Index = FindClass(AClass);
  // Registered by its class record: no object of the class needs to be made for it.
  if (Index < 0) Index = RegisterStoredClass(AClass, nullptr);
  if (Index < 0) {
    throw EInvalidPersistentFileAction("No Register Entry for " + std::string(AClass->Name));
  }
  return FEncryption.Bar(Index);
}

// Locks a record the swap converts in the file (this database's id), adopting the record
// from the file; raises when another holder has it. True when this database held it
// already (an edit lock of its own).
bool TKVMultiUserDBObjectFile::HoldRecordForSwap(TKVIndexObject* ThisIndex) {
  const std::int32_t N = ThisIndex->index();
  if (!FPrimeIndex.IsOpen())
    throw EInvalidPersistentFileAction("Unable to lock in LockUnlockIndex>::");
  Platform::TPolledRangeLock Range(FPrimeIndex.File()->Handle(),
                                   static_cast<std::uint64_t>(N) * RObjRefSize, RObjRefSize,
                                   Platform::TRangeLockKind::Exclusive, EngineConfig().LockPoll);
  if (!Range.Locked()) {
    throw EInvalidPersistentFileAction("Unable to lock in LockUnlockIndex>::" +
                                       WindowsErrorString(0).ToStdString());
  }
  // The record as it is now: the list is not re-read during a bulk update, and another
  // process may have moved the object since this one last looked.
  RObjRef Record = FPrimeIndex.ReadRecordAt(N);
  if (Record.LockID != 0 && Record.LockID != FRegisterLock.ProcessLockId()) {
    throw EInvalidPersistentFileAction("Object Locked by other User");
  }
  const bool WasOurs = Record.LockID == FRegisterLock.ProcessLockId();
  Record.LockID = FRegisterLock.ProcessLockId();
  if (!FPrimeIndex.WriteRecordAt(N, Record)) {
    throw EInvalidPersistentFileAction("Why oh Why Lock Failed to Write index::" +
                                       WindowsErrorString(0).ToStdString());
  }
  ThisIndex->SetCurrentIndexRecord(Record);
  ThisIndex->SetDiskRecord(Record);
  return WasOurs;
}

// Writes a held record back, unlocked unless KeepOwnLock, while the file still carries
// this database's id.
void TKVMultiUserDBObjectFile::ReleaseSwapHold(TKVIndexObject* ThisIndex, bool KeepOwnLock) {
  const std::int32_t N = ThisIndex->index();
  if (!FPrimeIndex.IsOpen()) return;
  Platform::TPolledRangeLock Range(FPrimeIndex.File()->Handle(),
                                   static_cast<std::uint64_t>(N) * RObjRefSize, RObjRefSize,
                                   Platform::TRangeLockKind::Exclusive, EngineConfig().LockPoll);
  if (!Range.Locked()) {
    throw EInvalidPersistentFileAction("Unable to lock in LockUnlockIndex>::" +
                                       WindowsErrorString(0).ToStdString());
  }
  if (FPrimeIndex.ReadRecordAt(N).LockID != FRegisterLock.ProcessLockId()) return;
  RObjRef Record = ThisIndex->CurrentIndexRecord();
  Record.LockID = KeepOwnLock ? FRegisterLock.ProcessLockId() : 0;
  if (!FPrimeIndex.WriteRecordAt(N, Record)) {
    throw EInvalidPersistentFileAction("Why oh Why Lock Failed to Write index::" +
                                       WindowsErrorString(0).ToStdString());
  }
  ThisIndex->SetLockId(Record.LockID);
  // Written: the bulk update's end has nothing left to write for it.
  ThisIndex->SetDiskRecord(Record);
}

// Re-saves one object's stream from the state From to the other; False for a refused save.
bool TKVMultiUserDBObjectFile::ConvertObjectStream(TKVIndexObject* ThisIndex, bool From) {
  Platform::TMemoryStream S;
  FEncryption.SetEncrypted(From);
  PopStream(S, ThisIndex, true);
  FEncryption.SetEncrypted(!From);
  // The whole payload goes back, filler included: it fills its block exactly, so the object
  // stays where it is and reading it back unscrambles exactly what was scrambled.
  return PutStream(S, ThisIndex, true);
}

// Re-writes every object under the opposite state, inside a bulk update, after a snapshot
// into "SnapBeforeEncrption" of the database folder. Every record it converts stays locked
// by this database from the read pass until the new magic is written, so other processes'
// saves of them are refused meanwhile. Any failure puts the converted objects back, keeps
// the magic, ends the bulk update and answers False (logged with the snapshot's name, and
// in LastDbError). An empty key raises "You must Populate Encrption Key to Encrypt db".
// A remote database does it through its server (which holds no key): the server snapshots,
// every record is locked there before the bulk update, each object travels here and back,
// and the server is told the new magic inside the bulk update.
// Test seam of the swap: called with the stage and the object number (0 when none) at
// each stage; it may raise (a failure of that object) or wait. Empty: nothing is called.
bool TKVMultiUserDBObjectFile::SwapEncryption() {
  if (!FEncryption.HasKey()) {
    throw EInvalidPersistentFileAction("You must Populate Encrption Key to Encrypt db");
  }
  if (FRemoteFile) return SwapEncryptionRemote();
  const bool Old = RefreshEncryptedFromMagic();
  const bool New = !Old;
  LogAMessage("Encryption/Decryption Attempted");
  FLog.SetLastError(AnsiString());

  AnsiString SnapName;
  // The records held locked for the swap, and whether each was this database's own already.
  std::vector<std::pair<TKVIndexObject*, bool>> Held;
  std::vector<TKVIndexObject*> Converted;
  bool MagicWritten = false;
  struct TSwapFlag {
    TDbEncryption& Encryption;
    ~TSwapFlag() { Encryption.SetSwapRunning(false); }
  } SwapFlag{FEncryption};
  try {
    if (!StartBulkUpDate()) throw EInvalidPersistentFileAction("Unable to Lock file");
    FEncryption.SetSwapRunning(true);
    // Taken under the bulk update's hold: nothing changes between the copy and the swap but
    // saves of existing objects, and those are refused from the read pass on.
    const AnsiString SnapError = MakeSnapShotOfDb(".\\SnapBeforeEncrption", SnapName);
    if (!SnapError.IsEmpty()) throw EInvalidPersistentFileAction(SnapError.ToStdString());

    if (FSwapTestHook) FSwapTestHook(TSwapStage::HoldRecords, 0);
    const std::int32_t Count = TotalObjectsInDb();
    for (std::int32_t I = 1; I <= Count; ++I) {
      try {
        TKVIndexObject* Index = RecoverIndexObject(I);
        if (Index == nullptr) continue;
        Held.emplace_back(Index, HoldRecordForSwap(Index));
        bool Convert = Index->CurrentOffset() > 0;
        if (Convert) {
          Platform::TMemoryStream S;
          FEncryption.SetEncrypted(Old);
          PopStream(S, Index, true);
          Convert = S.Size() >= TDbEncryption::SmallestScrambledStream &&
                    !IsBarredFromEncryption(TDbEncryption::StreamClassIndex(S));
        }
        if (!Convert) {
          const bool Own = Held.back().second;
          Held.pop_back();
          ReleaseSwapHold(Index, Own);
        }
      } catch (const std::exception& E) {
        throw EInvalidPersistentFileAction("Errors in object file at " + std::to_string(I) +
                                           "  ::" + E.what());
      }
    }

    for (const auto& [Index, Own] : Held) {
      const std::int32_t I = Index->index();
      try {
        if (FSwapTestHook) FSwapTestHook(TSwapStage::ConvertObject, I);
        if (!ConvertObjectStream(Index, Old)) {
          AnsiString ClassName;
          if (FRegisterList) {
            Platform::TMemoryStream S;
            PopStream(S, Index, false);
            const std::uint16_t Reg = TDbEncryption::StreamClassIndex(S);
            if (Reg < FRegisterList->Count()) ClassName = AnsiString(FRegisterList->Get(Reg));
          }
          throw EInvalidPersistentFileAction(
              "Encryption Failed Object::" + ClassName.ToStdString() + "::" + std::to_string(I));
        }
        Converted.push_back(Index);
      } catch (const std::exception& E) {
        LogAMessage("Encryption Error::" + AnsiString(E.what()));
        throw;
      }
    }

    if (FSwapTestHook) FSwapTestHook(TSwapStage::BeforeMagicWrite, 0);
    SetEncrypted(New);
    MagicWritten = true;
    for (const auto& [Index, Own] : Held) ReleaseSwapHold(Index, Own);
    Held.clear();
    FEncryption.SetSwapRunning(false);
    // Every key changes its form: each index file is written whole from the list in memory.
    for (const auto& Index : FSupIndexSet.Slots()) {
      if (Index) Index->FBulkRewriteWhole = true;
    }
    try {
      EndBulkUpDate();
    } catch (const std::exception& E) {
      throw EInvalidPersistentFileAction("SwapEncryption EndBulkUpDate ::" + std::string(E.what()));
    }
    return true;
  } catch (const std::exception& E) {
    const AnsiString Message = "Error SwapEncryption :: " + AnsiString(E.what());
    if (!MagicWritten) {
      // Every object back under the state the magic still names, newest first.
      for (auto It = Converted.rbegin(); It != Converted.rend(); ++It) {
        try {
          if (!ConvertObjectStream(*It, New)) {
            LogAMessage("Error SwapEncryption :: Restore refused for object " +
                        Number((*It)->index()));
          }
        } catch (const std::exception& Restore) {
          LogAMessage("Error SwapEncryption :: Restore failed for object " +
                      Number((*It)->index()) + "::" + AnsiString(Restore.what()));
        }
      }
      FEncryption.SetEncrypted(Old);
    }
    for (const auto& [Index, Own] : Held) {
      try {
        ReleaseSwapHold(Index, Own);
      } catch (const std::exception& Release) {
        LogAMessage("Error SwapEncryption :: " + AnsiString(Release.what()));
      }
    }
    FEncryption.SetSwapRunning(false);
    if (BulkUpdateInProgress()) {
      for (const auto& Index : FSupIndexSet.Slots()) {
        if (Index) Index->FBulkRewriteWhole = MagicWritten;
      }
      try {
        EndBulkUpDate();
      } catch (const std::exception& End) {
        LogAMessage("Error SwapEncryption :: " + AnsiString(End.what()));
      }
    }
    LogAMessage(Message);
    if (!SnapName.IsEmpty()) LogAMessage("SwapEncryption Snapshot before the swap::" + SnapName);
    FLog.SetLastError(Message + CRLF() + FLog.LastError());
    return false;
  }
}

}  // namespace Sharevault
