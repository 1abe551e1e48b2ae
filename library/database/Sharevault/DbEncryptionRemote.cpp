// The encryption switch of a remote database, run by the client: the server holds no key, so
// every object travels to the client under the old state and back under the new one, and the
// server is told the new magic inside the same bulk update.
//
// In order:
//  1. the server snapshots its database into ".\SnapBeforeEncrption" of its own folder;
//  2. every object's record is locked on the server ("Lut"), before the bulk update starts. A
//     server running a bulk update neither takes nor checks record locks, but the lock ids
//     already in its prime index stay there until the bulk update's end writes the records
//     back: other processes' saves of them are refused for the whole swap;
//  3. the bulk update; every declared index fetches its key list now, under the old state;
//  4. read pass: every object read ("Pot") under the old state;
//  5. convert pass: each read again and saved ("Put") under the new state. The whole payload
//     goes back, filler included, so the server writes it in place;
//  6. the key lists sent whole ("Rst" "Y"), keys in the new form; then "SetEncrypted^Y" (or
//     "^N"), whose answer is checked: the swap must know which state the magic names;
//  7. the bulk update's end (the server writes the saved records back, unlocked); the records
//     step 2 locked that no save has written since are unlocked, and this client's own edit
//     locks are taken again.
// A failure before the server has the new magic saves every converted object back under the
// old state; the bulk update's end then sends the key lists in the old form. When the magic
// cannot be told (the "SetEncrypted" request failed and sending the old one fails as well), the
// objects are left as they are and the log names the snapshot.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// A record this swap locked on the server, and whether this client held it locked already.
struct TRemoteSwapLock {
  std::int32_t ObjectNo = 0;
  bool WasOwn = false;
  bool Saved = false;
};

AnsiString SwapObjectText(std::int32_t ObjectNo) {
  return AnsiString(std::string_view(std::to_string(ObjectNo)));
}

}  // namespace

// Sends "SetEncrypted^Y" or "^N" to the server; raises when it is refused or not answered.
void TKVMultiUserDBObjectFile::SendEncryptedMagic(bool Value) {
  const AnsiString Reply =
      DispatchTransaction(SimpleRemoteAction(Value ? "SetEncrypted^Y" : "SetEncrypted^N"));
  if (!Reply.IsEmpty()) {
    throw EInvalidPersistentFileAction("SetEncrypted::" + Reply.ToStdString());
  }
}

// SwapEncryption of a remote database (DbEncryptionRemote.cpp), the key checked already.
bool TKVMultiUserDBObjectFile::SwapEncryptionRemote() {
  const bool Old = FEncryption.Encrypted();
  const bool New = !Old;
  LogAMessage("Encryption/Decryption Attempted");
  FLog.SetLastError(AnsiString());

  AnsiString SnapName;
  std::vector<TRemoteSwapLock> Locks;
  // Index objects stay valid until the bulk update's end resets the list.
  std::vector<TKVIndexObject*> ToConvert;
  std::vector<TKVIndexObject*> Converted;
  bool MagicWritten = false;
  bool MagicKnown = true;
  // After the bulk update's end: the records locked here that no save has unlocked since go
  // back unlocked, and this client's own edit locks are taken again. After a failure every
  // record but an own one is unlocked: the bulk update's end may not have written them.
  const auto ReleaseLocks = [&](bool Failed) {
    for (const TRemoteSwapLock& Lock : Locks) {
      const bool Unlock = !Lock.WasOwn && (Failed || !Lock.Saved);
      const bool Relock = Lock.WasOwn && Lock.Saved;
      if (!Unlock && !Relock) continue;
      try {
        TKVIndexObject* Index = RecoverIndexObject(Lock.ObjectNo);
        if (Index != nullptr && !LockUnlockIndex(Index, Relock, FRegisterLock.ProcessLockId())) {
          LogAMessage("Error SwapEncryption :: Lock not released for object " +
                      SwapObjectText(Lock.ObjectNo));
        }
      } catch (const std::exception& E) {
        LogAMessage("Error SwapEncryption :: Lock not released for object " +
                    SwapObjectText(Lock.ObjectNo) + "::" + AnsiString(E.what()));
      }
    }
  };
  // The class of an object's stream as stored, for the failure text; empty when unknown.
  const auto StoredClassName = [this](TKVIndexObject* Index) -> std::string {
    try {
      Platform::TMemoryStream S;
      PopStream(S, Index, false);
      if (!FRegisterList || S.Size() < 2) return {};
      const auto* Bytes = static_cast<const std::uint8_t*>(S.Memory());
      const int Reg = Bytes[0] | (Bytes[1] << 8);
      return Reg < FRegisterList->Count() ? AnsiString(FRegisterList->Get(Reg)).ToStdString()
                                          : std::string();
    } catch (const std::exception&) {
      return {};
    }
  };
  // Locks are taken in number order.
  const auto LockFor = [&Locks](std::int32_t ObjectNo) -> TRemoteSwapLock* {
    const auto At = std::lower_bound(
        Locks.begin(), Locks.end(), ObjectNo,
        [](const TRemoteSwapLock& Lock, std::int32_t No) { return Lock.ObjectNo < No; });
    return At != Locks.end() && At->ObjectNo == ObjectNo ? &*At : nullptr;
  };
  try {
    MakeSnapShotOfDb(".\\SnapBeforeEncrption", SnapName);
    if (SnapName.View().find("Snap Shot Error::") != std::string_view::npos) {
      throw EInvalidPersistentFileAction(SnapName.ToStdString());
    }

    const std::int32_t Before = TotalObjectsInDb();
    for (std::int32_t I = 1; I <= Before; ++I) {
      try {
        TKVIndexObject* Index = RecoverIndexObject(I);
        if (Index == nullptr) continue;
        const bool WasOwn = Index->LockID() == FRegisterLock.ProcessLockId();
        if (!LockUnlockIndex(Index, true, FRegisterLock.ProcessLockId())) {
          throw EInvalidPersistentFileAction("Object Locked by other User");
        }
        Locks.push_back({I, WasOwn, false});
      } catch (const std::exception& E) {
        throw EInvalidPersistentFileAction("Errors in object file at " + std::to_string(I) +
                                           "  ::" + E.what());
      }
    }

    if (!StartBulkUpDate()) throw EInvalidPersistentFileAction("Unable to Lock file");

    const std::int32_t Count = TotalObjectsInDb();
    for (std::int32_t I = 1; I <= Count; ++I) {
      try {
        TKVIndexObject* Index = RecoverIndexObject(I);
        if (Index == nullptr) continue;
        Platform::TMemoryStream S;
        FEncryption.SetEncrypted(Old);
        PopStream(S, Index, true);
        if (!StaysInClear(S)) ToConvert.push_back(Index);
      } catch (const std::exception& E) {
        throw EInvalidPersistentFileAction("Errors in object file at " + std::to_string(I) +
                                           "  ::" + E.what());
      }
    }

    for (TKVIndexObject* Index : ToConvert) {
      const std::int32_t I = Index->index();
      try {
        if (FSwapTestHook) FSwapTestHook(TSwapStage::ConvertObject, I);
        // Marked before the save: a save that fails may still have reached the server.
        if (TRemoteSwapLock* Lock = LockFor(I)) Lock->Saved = true;
        if (!ConvertObjectStream(Index, Old)) {
          throw EInvalidPersistentFileAction("Encryption Failed Object::" + StoredClassName(Index) +
                                             "::" + std::to_string(I));
        }
        Converted.push_back(Index);
      } catch (const std::exception& E) {
        LogAMessage("Encryption Error::" + AnsiString(E.what()));
        throw;
      }
    }

    // The lists go whole, in the form the new magic asks for; a refusal is the swap's failure.
    FEncryption.SetEncrypted(New);
    for (const auto& Index : FSupIndexSet.Slots()) {
      if (Index && Index->HoldsList()) Index->SaveToFile(nullptr);
    }
    if (FSwapTestHook) FSwapTestHook(TSwapStage::BeforeMagicWrite, 0);
    try {
      SendEncryptedMagic(New);
    } catch (const std::exception&) {
      // The request may have failed after the server wrote the magic: the old one is sent
      // again, and only once that is answered are the objects known to need restoring.
      try {
        SendEncryptedMagic(Old);
      } catch (const std::exception&) {
        MagicKnown = false;
      }
      throw;
    }
    MagicWritten = true;
    try {
      EndBulkUpDate();
    } catch (const std::exception& E) {
      throw EInvalidPersistentFileAction("SwapEncryption EndBulkUpDate ::" + std::string(E.what()));
    }
    ReleaseLocks(false);
    return true;
  } catch (const std::exception& E) {
    const AnsiString Message = "Error SwapEncryption :: " + AnsiString(E.what());
    if (!MagicWritten && MagicKnown) {
      // Every object back under the state the magic still names, newest first.
      for (auto It = Converted.rbegin(); It != Converted.rend(); ++It) {
        try {
          if (!ConvertObjectStream(*It, New)) {
            LogAMessage("Error SwapEncryption :: Restore refused for object " +
                        SwapObjectText((*It)->index()));
          }
        } catch (const std::exception& Restore) {
          LogAMessage("Error SwapEncryption :: Restore failed for object " +
                      SwapObjectText((*It)->index()) + "::" + AnsiString(Restore.what()));
        }
      }
    }
    if (!MagicWritten) FEncryption.SetEncrypted(Old);
    if (!MagicKnown) {
      LogAMessage("Error SwapEncryption :: The server's encryption state is not known");
    }
    if (BulkUpdateInProgress()) {
      // Sends the key lists again, in the form of the state the server's magic names.
      try {
        EndBulkUpDate();
      } catch (const std::exception& End) {
        LogAMessage("Error SwapEncryption :: " + AnsiString(End.what()));
      }
    }
    ReleaseLocks(true);
    LogAMessage(Message);
    if (!SnapName.IsEmpty()) LogAMessage("SwapEncryption Snapshot before the swap::" + SnapName);
    FLog.SetLastError(Message + CRLF() + FLog.LastError());
    return false;
  }
}

}  // namespace Sharevault
