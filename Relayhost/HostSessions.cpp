// The host's side of the connection handshake, and the end of a session.

#include "Platform/Exception.h"
#include "Relayhost/Host.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/Handshake.h"
#include "Wirepact/TransactionFrame.h"

namespace Relayhost {

namespace {

const AnsiString NoPersonality("NO PERSONALITY");

// The handshake reply frame: Body scrambled with the start key found, or with the key every
// client knows when none was found, and packed with no session key.
AnsiString HandshakeReply(AnsiString Body, double StartKey) {
  // A start key of 4.0 or less counts as not found. Body is this function's own copy, so
  // scrambling it in place leaves the caller's text alone.
  Wirepact::ScrambleWithStartKey(Body, StartKey > 4.0 ? StartKey : Sharevault::NonAuthStartupKey);
  return Wirepact::PackTransaction(Sharevault::cStartConnection() + Body, AnsiString());
}

}  // namespace

THost::THandshakeResult THost::Refuse(const TPeer& Peer, const std::string& Reason, double Key) {
  // Logged before the client hears: whoever sees the "U" finds its reason already here.
  FLog.PeerLine("refused handshakes", "refused " + Peer.Text() + ": " + Reason);
  // The null session is what marks the handshake as refused.
  return THandshakeResult{HandshakeReply(AnsiString("U"), Key), nullptr};
}

// With both fronts in use, each may fill at most three quarters of the places. If MaxSessions were
// 100, either front would stop at 75 and leave 25 for the other; a single front may use all 100.
int THost::FrontShare(TFront) const {
  const bool Both = FSetup.Options.TcpPort >= 0 && FSetup.Options.HttpPort >= 0;
  return Both ? MaxSessions - MaxSessions / 4 : MaxSessions;
}

int THost::SessionCount(TFront Front) {
  const std::lock_guard<std::mutex> Hold(FPlacesMutex);
  return FPlaces[static_cast<int>(Front)];
}

// Returns an empty string when the place was taken, otherwise the reason for the log. Testing and
// counting happen under one lock, so two handshakes cannot both take the last place. Each success
// needs exactly one GivePlace later.
std::string THost::TakePlace(TFront Front) {
  const std::lock_guard<std::mutex> Hold(FPlacesMutex);
  int& Mine = FPlaces[static_cast<int>(Front)];
  if (FPlaces[0] + FPlaces[1] >= MaxSessions)
    return std::to_string(MaxSessions) + " sessions served already";
  if (Mine >= FrontShare(Front))
    return std::to_string(Mine) + " sessions served over " +
           (Front == TFront::Tcp ? "TCP" : "HTTP") + " already, the rest kept for the other front";
  ++Mine;
  return std::string();
}

void THost::GivePlace(TFront Front) {
  const std::lock_guard<std::mutex> Hold(FPlacesMutex);
  --FPlaces[static_cast<int>(Front)];
}

// Goes from cheap checks to costly ones: rate, start key, personality, reuse of the key, folder
// lookup, and only then a place, the database and a session in it. Up to TakePlace a refusal has
// nothing to undo; after it, each failure must give back what was taken so far.
THost::THandshakeResult THost::Handshake(AnsiString Body, const TPeer& Peer, TFront Front,
                                         const std::function<void()>& EndReplaced) {
  if (!FRate.Allow(Peer.Address))
    return Refuse(Peer,
                  "more than " + std::to_string(FSetup.Options.MaxHandshakesPerMinute) +
                      " handshakes in a minute",
                  Sharevault::NonAuthStartupKey);

  // Set before the call because the handler below reads Key even when the recovery throws.
  double Key = Sharevault::NonAuthStartupKey;
  AnsiString DbFileName;
  AnsiString Personality;
  bool Admitted = false;
  try {
    Admitted = Wirepact::TRemoteDb::RecoverStartupKey(Body, AnsiString(FSetup.DefaultPersonality),
                                                      Platform::Utf8ToUnicode(FSetup.VsaFile), Key,
                                                      DbFileName, Personality);
  } catch (const Platform::Exception& E) {
    // Past the key recovery the only failure is a database the access rights do not list;
    // its name came from the client, so it is logged only through Safe.
    if (Key > 4.0 && E.Message().rfind("RecoverStartupKey::[DATABASES]", 0) == 0)
      return Refuse(Peer,
                    "database not known: " +
                        THostLog::Safe(Wirepact::TRemoteDb::BareDatabaseName(DbFileName).View()),
                    Key);
    return Refuse(Peer, "access rights unreadable", Key);
  }
  // Written as a negated comparison so that a NaN, which compares false with everything, is
  // refused as well.
  if (!(Key > 4.0))
    return Refuse(Peer,
                  DbFileName.View().starts_with("No Authorise File")
                      ? "no access rights file"
                      : "no start key found: personality unknown or data damaged",
                  Key);

  const std::string Name = Wirepact::TRemoteDb::BareDatabaseName(DbFileName).ToStdString();
  const std::string SafeName = THostLog::Safe(Name);
  if (!Admitted) return Refuse(Peer, "personality not admitted to " + SafeName, Key);
  if (FSetup.Options.RefuseAnonymous && Personality == NoPersonality)
    return Refuse(Peer, "anonymous client for " + SafeName + " (--refuse-anonymous)", Key);
  // A personality in the form of an IPv4 address counts only when it comes from that very address;
  // other personalities skip this test.
  if (IsDottedIPv4(Personality.View()) && Personality.ToStdString() != Peer.Address)
    return Refuse(Peer, "address personality is not the peer's address", Key);
  // Comes after the personality checks, so a handshake refused by them never presents its key
  // here.
  if (!FReplay.AcceptOnce(Key)) return Refuse(Peer, "start key already used", Key);

  std::string Path;
  switch (FindServedDatabase(FSetup.ServedFolders, Name, Path)) {
    case TLookup::Found:
      break;
    case TLookup::Missing:
      return Refuse(Peer, "no " + SafeName + ".VDB in the served folders", Key);
    case TLookup::Ambiguous:
      return Refuse(Peer, "more than one " + SafeName + ".VDB in the served folders", Key);
  }

  // The client has proved who it is: the session it leaves ends now, and its place is free.
  if (EndReplaced) EndReplaced();
  if (const std::string Full = TakePlace(Front); !Full.empty()) return Refuse(Peer, Full, Key);

  auto Session = std::make_unique<TSession>();
  Session->Front = Front;
  try {
    Session->Database = FRegistry.Acquire(Name, Path);
  } catch (const std::exception& E) {
    // Acquire threw, so there is no database to release, only the place.
    GivePlace(Front);
    return Refuse(Peer, "database " + SafeName + " cannot be opened: " + THostLog::Safe(E.what()),
                  Key);
  }
  char Granted = 'D';
  char IndexState = 'S';
  std::string Failure;
  try {
    const TServedDatabase::TStart Start = Session->Database->StartSession();
    Session->Object = Start.Object;
    Granted = Start.Granted;
    IndexState = Start.IndexState;
    if (Start.Object != nullptr && !Start.Note.empty())
      FLog.Line("session of " + SafeName +
                " without a stored object: " + THostLog::Safe(Start.Note));
  } catch (const std::exception& E) {
    // Only noted here: the cleanup below serves both an exception and a start that returned no
    // object.
    Failure = "session of " + SafeName + " cannot start: " + THostLog::Safe(E.what());
  }
  if (Session->Object == nullptr) {
    GivePlace(Front);
    if (FRegistry.Release(Session->Database)) FLog.Line("closed database " + Name);
    // No exception and yet no object: this is reported as the database having no session left to
    // give.
    if (Failure.empty())
      Failure = SafeName + " has " + std::to_string(MaxSessions) + " sessions already";
    return Refuse(Peer, Failure, Key);
  }
  Session->Key = AnsiString(NewSessionKey(FSetup.Options.TestFixedKey));
  FLog.Line("session start " + Peer.Text() + " database " + Name);
  // The client gets one character for Granted, one for IndexState, and the session key as the
  // rest.
  AnsiString Reply = AnsiString(std::string_view(&Granted, 1)) +
                     AnsiString(std::string_view(&IndexState, 1)) + Session->Key;
  return THandshakeResult{HandshakeReply(std::move(Reply), Key), std::move(Session)};
}

// Undoes what Handshake took. The pointer is reset at the end, so a second call with it does
// nothing.
void THost::EndSession(std::unique_ptr<TSession>& Session, const TPeer& Peer) {
  if (!Session) return;
  // Copied first, because the log lines below are written after Release, which may close the
  // database.
  const std::string Name = Session->Database->Name();
  Session->Database->EndSession(Session->Object);
  const bool Closed = FRegistry.Release(Session->Database);
  // Given back only after the database has ended its session, so a newcomer taking this place does
  // not compete with the old one.
  GivePlace(Session->Front);
  Session.reset();
  FLog.Line("session end " + Peer.Text() + " database " + Name);
  if (Closed) FLog.Line("closed database " + Name);
}

}  // namespace Relayhost
