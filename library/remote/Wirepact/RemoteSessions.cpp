/*
 * Keeps the per-session record in two maps under one mutex: FSessions holds what each session was
 * shown, and FLockIds says which session owns a lock id. BindLockId fills the second map, and
 * NoteShown reads it to decide whether a record shown in a reply is locked by that session. An id
 * must therefore be bound before the reply that shows it is noted. End empties both maps of a
 * session and hands back what it held.
 */
#include "Wirepact/RemoteSessions.h"

namespace Wirepact {

namespace {

// The serial form as a reply carries it (TKVIndexObject.h), little-endian:
//   0   4   object number
//   4   24  the record: offset 8, last write 8, status 2 (at 20), padding 2, lock id 4 (at 24)
//   28  4   the answering database's process lock id
constexpr std::size_t SerialFormBytes = 32;
constexpr std::size_t StatusAt = 20;
constexpr std::size_t LockIdAt = 24;

// A session that walks a large database sees many records: past this many the statuses it was
// shown are forgotten and start again, which only makes a later change of a recent status of
// another's stricter (refused as for a record never shown).
constexpr std::size_t MostStatusesKept = 200000;

// Goes from the highest byte down: 05 01 with Width 2 gives 1, then 0x0105 = 261. There is no
// bounds check, so the caller must make sure that the bytes are there.
std::uint32_t Le(std::string_view Bytes, std::size_t At, int Width) {
  std::uint32_t Value = 0;
  for (int I = Width - 1; I >= 0; --I)
    Value = Value << 8 | static_cast<std::uint8_t>(Bytes[At + static_cast<std::size_t>(I)]);
  return Value;
}

}  // namespace

void TRemoteSessions::Start(Platform::TObject* ASession) {
  if (ASession == nullptr) return;
  const std::lock_guard<std::mutex> Hold(FMutex);
  // Starting a known session again empties its record but leaves its lock ids bound.
  FSessions[ASession] = TSession{};
}

TRemoteSessions::TLeftOver TRemoteSessions::End(Platform::TObject* ASession) {
  TLeftOver Left;
  const std::lock_guard<std::mutex> Hold(FMutex);
  // The map is keyed by id, so finding a session's ids takes a full pass. erase already returns
  // the next entry, hence the step forward in the other branch alone.
  for (auto It = FLockIds.begin(); It != FLockIds.end();) {
    if (It->second == ASession) {
      Left.LockIds.push_back(It->first);
      It = FLockIds.erase(It);
    } else {
      ++It;
    }
  }
  const auto Found = FSessions.find(ASession);
  if (Found != FSessions.end()) {
    // Copied out first, because erasing the session destroys the set.
    Left.LockedRecords.assign(Found->second.Locked.begin(), Found->second.Locked.end());
    FSessions.erase(Found);
  }
  return Left;
}

void TRemoteSessions::Clear() {
  const std::lock_guard<std::mutex> Hold(FMutex);
  FSessions.clear();
  FLockIds.clear();
}

bool TRemoteSessions::BindLockId(Platform::TObject* ASession, std::uint32_t ALockId) {
  if (ALockId == 0) return true;
  const std::lock_guard<std::mutex> Hold(FMutex);
  // try_emplace leaves an existing owner in place, so a repeat by the same session succeeds.
  // Testing and binding under one lock keeps two sessions from both winning an id.
  const auto [Entry, Added] = FLockIds.try_emplace(ALockId, ASession);
  return Added || Entry->second == ASession;
}

bool TRemoteSessions::OthersLive(Platform::TObject* ACaller) const {
  const std::lock_guard<std::mutex> Hold(FMutex);
  for (const auto& [Session, Record] : FSessions)
    if (Session != ACaller) return true;
  return false;
}

void TRemoteSessions::MarkEncryptionChanged(Platform::TObject* ACaller) {
  const std::lock_guard<std::mutex> Hold(FMutex);
  // The mark stays until the session is started anew or forgotten; sessions started later do not
  // carry it.
  for (auto& [Session, Record] : FSessions)
    if (Session != ACaller) Record.EncryptionChanged = true;
}

bool TRemoteSessions::EncryptionChangedFor(Platform::TObject* ASession) const {
  const std::lock_guard<std::mutex> Hold(FMutex);
  const auto Found = FSessions.find(ASession);
  return Found != FSessions.end() && Found->second.EncryptionChanged;
}

void TRemoteSessions::NoteShown(Platform::TObject* ASession, std::string_view AReply,
                                std::size_t AOffset) {
  if (ASession == nullptr || AReply.size() < AOffset + SerialFormBytes) return;
  const std::string_view Form = AReply.substr(AOffset, SerialFormBytes);
  // Read as signed, so a number from 0x80000000 up turns negative and is dropped with zero by the
  // next check.
  const auto Number = static_cast<std::int32_t>(Le(Form, 0, 4));
  if (Number <= 0) return;
  const auto Status = static_cast<std::uint16_t>(Le(Form, StatusAt, 2));
  const std::uint32_t LockId = Le(Form, LockIdAt, 4);

  const std::lock_guard<std::mutex> Hold(FMutex);
  TSession& Record = FSessions[ASession];
  // A new number arriving at the limit empties the map and is then stored alone; an update of a
  // known number clears nothing. Locked is left whole, so End still reports those records.
  if (Record.Status.size() >= MostStatusesKept && !Record.Status.contains(Number))
    Record.Status.clear();
  Record.Status[Number] = Status;
  const auto Owner = FLockIds.find(LockId);
  // The latest reply decides: an id that is zero, unbound or another session's takes the record
  // out of Locked.
  if (LockId != 0 && Owner != FLockIds.end() && Owner->second == ASession)
    Record.Locked.insert(Number);
  else
    Record.Locked.erase(Number);
}

void TRemoteSessions::NoteUnlocked(Platform::TObject* ASession, std::int32_t ANumber) {
  const std::lock_guard<std::mutex> Hold(FMutex);
  const auto Found = FSessions.find(ASession);
  // The status last shown is kept; only the lock is forgotten.
  if (Found != FSessions.end()) Found->second.Locked.erase(ANumber);
}

std::optional<std::uint16_t> TRemoteSessions::StatusShown(Platform::TObject* ASession,
                                                          std::int32_t ANumber) const {
  const std::lock_guard<std::mutex> Hold(FMutex);
  const auto Found = FSessions.find(ASession);
  if (Found == FSessions.end()) return std::nullopt;
  const auto Status = Found->second.Status.find(ANumber);
  if (Status == Found->second.Status.end()) return std::nullopt;
  return Status->second;
}

}  // namespace Wirepact
