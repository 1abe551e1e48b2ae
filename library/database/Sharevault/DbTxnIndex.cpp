// Transaction texts of the prime index and of record locks.
//
//   "Bit"  body: the client's highest object number, decimal (its entry count - 1);
//          reply: the server's highest object number, decimal (-1 when it does not read); a
//          number more than ServerNumberReach past the client's highest fails the request
//   "Sit"  body: empty; reply: empty, or the server's refusal
//   "Got"  body: empty; reply: the number of objects, decimal (0 when it does not read)
//   "Lut"  body: the serial form (32 bytes, TKVIndexObject.h) of the client's index object,
//          whose offset 28 carries the client's process lock id, then
//            offset 32  the lock character: 'L' lock, 'N' unlock, 'Q' query
//            offset 33  the client's process lock id, decimal ("0" for the still-current
//                       query, which the server answers "V" when the record is unchanged)
//            then       optionally "FRC" + seconds, decimal: a forced release
//          reply to a query: one character, "N", "O", "L" or "V"; to the others: the server's
//          serial form, then the object's stream packed behind it (size field and bytes)
//
// A lock succeeded when the record the server answers carries the lock id asked for; an
// unlock when it no longer does.

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TransactionCodes.h"
#include "Sharevault/TransactionTextParts.h"

namespace Sharevault {

AnsiString TKVMultiUserDBObjectFile::BuildIndexTransaction() {
  const std::int64_t Count = static_cast<std::int64_t>(GetListofIndexObjects().size());
  return cBuildIndexTransaction() + TxnDecimal(Count - 1);
}

void TKVMultiUserDBObjectFile::LoadIndexListFromRemoteRslt(const AnsiString& Reply) {
  if (!FPrimeIndex.ListIfMade()) return;
  const std::int32_t Highest = TxnDecimalOr(Reply, -1);
  TIndexObjectList& List = *FPrimeIndex.ListIfMade();
  CheckServerNumberReach(Highest, "LoadIndexList::");
  while (static_cast<std::int64_t>(List.size()) - 1 < Highest) {
    List.push_back(std::make_unique<TKVIndexObject>(static_cast<std::int32_t>(List.size()), this));
  }
}

// Raises when Number lies more than ServerNumberReach past the list's highest number.
// A server names object numbers ("Bit", and a new object's number in "Put") that this list
// grows to, one index object per number. A number more than ServerNumberReach past the
// list's highest is refused (EInvalidPersistentFileAction, "Server Number Out Of Reach::" +
// number + "::" + the list's count), the list unchanged: one reply of a few bytes can make
// this process hold no more than that many index objects more.
void TKVMultiUserDBObjectFile::CheckServerNumberReach(std::int32_t Number,
                                                      const char* Prefix) const {
  const auto Count =
      FPrimeIndex.ListIfMade() ? static_cast<std::int64_t>(FPrimeIndex.ListIfMade()->size()) : 0;
  if (static_cast<std::int64_t>(Number) - (Count - 1) > ServerNumberReach) {
    throw Keepsake::EInvalidPersistentFileAction(
        std::string(Prefix) + "Server Number Out Of Reach::" + std::to_string(Number) +
        "::" + std::to_string(Count));
  }
}

// "Lut": lock ("L") or unlock ("N"); ASeconds > 0 adds "FRC" + seconds (a forced release).
AnsiString TKVMultiUserDBObjectFile::LockUnlockIndexTransaction(const TKVIndexObject* ThisIndex,
                                                                bool Lock, std::int32_t ASeconds) {
  AnsiString Text = cLockUnlockIndexTransaction() + ThisIndex->Serialized() + (Lock ? "L" : "N") +
                    TxnDecimal(FRegisterLock.ProcessLockId());
  if (ASeconds > 0) Text += "FRC" + TxnDecimal(ASeconds);
  return Text;
}

// "Lut" query: True when the server answers "L" (AskingForSelf) or "O" (otherwise).
bool TKVMultiUserDBObjectFile::ReadRemoteLock(const TKVIndexObject* ThisIndex, bool AskingForSelf) {
  const AnsiString Reply =
      DispatchTransaction(cLockUnlockIndexTransaction() + ThisIndex->Serialized() + "Q" +
                          TxnDecimal(FRegisterLock.ProcessLockId()));
  return Reply == (AskingForSelf ? "L" : "O");
}

// "Lut" still-current query ("Q0"): True when the server answers "V".
bool TKVMultiUserDBObjectFile::RemoteObjectStillCurrent(const TKVIndexObject* ThisIndex) {
  const AnsiString Reply =
      DispatchTransaction(cLockUnlockIndexTransaction() + ThisIndex->Serialized() + "Q0");
  return Reply == "V";
}

bool TKVMultiUserDBObjectFile::LockUnlockIndexRemote(TKVIndexObject* ThisIndex, bool Lock,
                                                     std::uint32_t Id) {
  try {
    ThisIndex->ExtractSerialData(
        DispatchTransaction(LockUnlockIndexTransaction(ThisIndex, Lock, 0)));
    return Lock ? ThisIndex->LockID() == Id : ThisIndex->LockID() != Id;
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("Remote LockUnlockIndex::" + E.Message());
  }
}

void TKVMultiUserDBObjectFile::ForceLockReleaseRemote(TKVIndexObject* ThisIndex,
                                                      std::int32_t ASeconds) {
  // The server waits and forces on its side; its record comes back.
  ThisIndex->ExtractSerialData(
      DispatchTransaction(LockUnlockIndexTransaction(ThisIndex, false, ASeconds)));
}

}  // namespace Sharevault
