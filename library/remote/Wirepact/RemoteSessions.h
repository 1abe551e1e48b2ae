#pragma once
// TRemoteSessions: what a server knows of the client sessions of one database, shared by every
// database object that performs their requests (a server may run several on the same files, so
// that one session's wait does not hold up the others). A session is named by its session
// object, whose identity alone is used here.
//
// It records, per session:
//  - the client process lock ids the session uses: an id is bound to the first session that
//    uses it, and refused to every other while that session lives;
//  - the records whose lock on file carries one of its ids, as the replies to it showed them,
//    so that its end releases exactly those without reading the whole prime index;
//  - the status word of each record as it was last shown to it, against which a change of the
//    status it asks for is judged as a local process's own change is judged against what it
//    read;
//  - whether another session switched the encryption while it was open.
//
// Threads: every member is safe to call from any thread; one mutex guards the whole record and
// is held only for the few steps of each call. Never raises but for memory.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "Platform/TObject.h"

namespace Wirepact {

class TRemoteSessions {
 public:
  // What a session left behind when it ended: its lock ids and the records that carried one
  // of them when it last saw them.
  struct TLeftOver {
    std::vector<std::uint32_t> LockIds;
    std::vector<std::int32_t> LockedRecords;
  };

  void Start(Platform::TObject* ASession);
  // Forgets the session; answers what it left.
  TLeftOver End(Platform::TObject* ASession);
  // Forgets every session (a server taking over files from an earlier run).
  void Clear();

  // Binds ALockId to ASession; False when another live session holds it. 0 is never bound.
  bool BindLockId(Platform::TObject* ASession, std::uint32_t ALockId);
  // Whether a session other than ACaller is open.
  bool OthersLive(Platform::TObject* ACaller) const;

  // Every open session but ACaller is marked: the encryption changed under it.
  void MarkEncryptionChanged(Platform::TObject* ACaller);
  bool EncryptionChangedFor(Platform::TObject* ASession) const;

  // Notes the record shown to ASession in a reply: the serial form at AOffset of AReply (object
  // number, the 24-byte record, ...). Nothing when the reply is too short to hold one.
  void NoteShown(Platform::TObject* ASession, std::string_view AReply, std::size_t AOffset);
  // The record ANumber is no longer locked by ASession (deleted, or unlocked on its behalf).
  void NoteUnlocked(Platform::TObject* ASession, std::int32_t ANumber);
  // The status of record ANumber as last shown to ASession; none when it was never shown.
  std::optional<std::uint16_t> StatusShown(Platform::TObject* ASession, std::int32_t ANumber) const;

 private:
  struct TSession {
    std::set<std::int32_t> Locked;
    std::map<std::int32_t, std::uint16_t> Status;
    bool EncryptionChanged = false;
  };

  mutable std::mutex FMutex;
  std::map<Platform::TObject*, TSession> FSessions;
  std::map<std::uint32_t, Platform::TObject*> FLockIds;
};

}  // namespace Wirepact
