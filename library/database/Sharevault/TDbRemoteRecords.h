#pragma once
// TDbRemoteRecords: the records of a remote database, kept through its server. A database with
// RemoteFile set holds one index object per object number its server names, and locks, reads,
// writes and deletes a record by sending its serial form ("Lut", "Pot", "Put", "Dot"; each
// body's layout is drawn in TDbRemoteRecords.cpp) and applying the serial form the server
// answers. The part builds those texts and applies the replies to the index list it is handed;
// it sends them through the road the database hands in, and holds nothing else: the database
// builds it for each call.
//
// A server names object numbers ("Bit", and a new object's number in "Put") that the list
// grows to, one index object per number. A number more than ServerNumberReach past the list's
// highest is refused (EInvalidPersistentFileAction, "Server Number Out Of Reach::" + number +
// "::" + the list's count), the list unchanged: one reply of a few bytes can make this process
// hold no more than that many index objects more.
//
// Threads: as its database. Raises Platform::Exception and EInvalidPersistentFileAction where
// the texts say so, and what the road raises.

#include <cstdint>
#include <functional>

#include "Bytewell/AnsiString.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/TKVIndexObject.h"

namespace Sharevault {

using Bytewell::AnsiString;

class TDbPrimeIndex;
class TDbSupIndexSet;
class TKVMultiUserDBObjectFile;

class TDbRemoteRecords {
 public:
  // How far past the list's highest number a server's number may lie.
  static constexpr std::int32_t ServerNumberReach = 1 << 21;

  // What the database hands in.
  struct TRoad {
    // Sends a transaction text to the server and answers its reply.
    std::function<AnsiString(const AnsiString& TxnText)> Dispatch;
    // Appends a line to the database's log.
    std::function<void(const AnsiString& Line)> Log;
    // The prime index whose list the server's numbers grow.
    TDbPrimeIndex* PrimeIndex = nullptr;
    // The owner each new index object records (the part calls nothing of it).
    TKVMultiUserDBObjectFile* Owner = nullptr;
    // The supplementary indexes, whose lists follow a saved object's keys.
    TDbSupIndexSet* SupIndexes = nullptr;
    // This database's process lock id.
    std::uint32_t ProcessLockId = 0;
  };

  explicit TDbRemoteRecords(TRoad Road) : FRoad(std::move(Road)) {}

  // The texts: "Lut" lock ("L") or unlock ("N"), ASeconds > 0 adding "FRC" + seconds (a forced
  // release); "Pot"; "Put" with the packaged stream; "Dot".
  static AnsiString LockText(const TKVIndexObject& ThisIndex, bool Lock, std::uint32_t LockId,
                             std::int32_t ASeconds);
  static AnsiString PopText(const TKVIndexObject& ThisIndex);
  static AnsiString PutText(Platform::TMemoryStream& Strm, const TKVIndexObject& ThisIndex);
  static AnsiString DeleteText(const TKVIndexObject& ThisIndex, std::uint32_t LockId);
  // Applies a "Pot" (or "Lut") reply to ThisIndex and writes the stream it carries into Strm;
  // a reply of the serial form alone writes nothing. Any failure clears Strm and raises
  // Platform::Exception "Transaction Failed::" + message.
  static void StreamFromReply(const AnsiString& Reply, TKVIndexObject& ThisIndex,
                              Platform::TMemoryStream& Strm);

  // Grows the index list to the server's highest number in a "Bit" reply (nothing without a
  // list).
  void GrowTo(const AnsiString& Reply) const;
  // "Lut" query: True when the server answers "L" (AskingForSelf) or "O" (otherwise).
  bool ReadLock(const TKVIndexObject& ThisIndex, bool AskingForSelf) const;
  // "Lut" still-current query ("Q0"): True when the server answers "V".
  bool StillCurrent(const TKVIndexObject& ThisIndex) const;
  // Locks or unlocks the record for Id: True when the record the server answers carries Id
  // (lock) or no longer does (unlock). Raises "Remote LockUnlockIndex::" + message.
  bool LockUnlock(TKVIndexObject& ThisIndex, bool Lock, std::uint32_t Id) const;
  // The server waits up to ASeconds for another's lock to go and forces it; its record comes
  // back.
  void ForceRelease(TKVIndexObject& ThisIndex, std::int32_t ASeconds) const;
  // Sends the stream with the object's keys ("Put"); False (logged) for a refused save. The
  // lists of the supplementary indexes here then take the object's keys.
  bool Put(Platform::TMemoryStream& Strm, TKVIndexObject& ThisIndex) const;
  // Fills Strm with the object's stream ("Pot"); raises "Transaction Failed::" + message.
  void Pop(Platform::TMemoryStream& Strm, TKVIndexObject& ThisIndex) const;
  // A blank index object gets its object number from the server now ("Put" without a stream)
  // and joins the index list.
  void PreAllocate(TKVIndexObject& ThisIndex) const;
  // Sends "Dot". Raises "DeleteObject Error::" + message; a reply that is not empty is the
  // message "Delete Transaction Error::" + reply.
  void Delete(const TKVIndexObject& ThisIndex) const;

 private:
  // A blank index object took the number of a server's reply: the list is padded with index
  // objects up to it and takes the index object over from its new object. Prefix heads the
  // failure when the number is one the list already holds or one out of reach.
  void AdoptServerNumber(TKVIndexObject& ThisIndex, const char* Prefix) const;
  // Raises when Number lies more than ServerNumberReach past the list's highest number.
  void CheckServerNumberReach(std::int32_t Number, const char* Prefix) const;
  // Applies a "Put" reply; a blank index object that a refused reply numbered is left blank.
  void ApplyPutReply(const AnsiString& Reply, TKVIndexObject& ThisIndex, const char* Prefix) const;

  TRoad FRoad;
};

}  // namespace Sharevault
