#include "Relayhost/HttpFront.h"

#include <bit>
#include <deque>
#include <exception>
#include <functional>
#include <string_view>

#include "KVHTTPConnection/HttpBody.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/MonotonicClock.h"
#include "Platform/RandomBytes.h"
#include "Relayhost/Host.h"
#include "Relayhost/HostLog.h"
#include "Relayhost/HttpServer.h"
#include "Relayhost/ServedDatabases.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/TransactionFrame.h"
#include "Wirepact/TransactionTypes.h"
#include "Wirepact/WireBytes.h"

namespace Relayhost {

namespace {

using Wirepact::TTransactionTypes;

// A frame: "<", 4-byte body size, 3-byte code, body, ">".
constexpr int FrameOverhead = 9;

// True when Frame is one whole frame: its size field names exactly the bytes between the head
// and the end byte.
bool IsWholeFrame(const AnsiString& Frame) {
  const int Length = Frame.GetLength();
  return Length >= FrameOverhead && Frame[0] == Sharevault::CTransactionStart &&
         Wirepact::GetUInt32(Frame.Pointer() + 1) == static_cast<std::uint32_t>(Length) - 9 &&
         Frame[Length - 1] == Sharevault::CTransactionEnd;
}

AnsiString EightBytes(double Value) {
  const auto Bits = std::bit_cast<std::uint64_t>(Value);
  std::string Bytes(8, '\0');
  for (int I = 0; I < 8; ++I)
    Bytes[static_cast<std::size_t>(I)] = static_cast<char>(Bits >> (8 * I));
  return AnsiString(std::string_view(Bytes));
}

}  // namespace

struct THttpFront::TGatewaySession {
  int RefId = 0;
  TPeer Peer;
  std::mutex Mutex;                   // held while a request of the session runs, and while it ends
  std::unique_ptr<TSession> Session;  // under Mutex; empty once ended
  std::atomic<std::int64_t> LastUseMs{0};
  std::atomic<bool> Used{false};    // a request made since the handshake
  std::atomic<bool> Ending{false};  // out of use: no request finds it any more
  // Its turn: one task of the session runs at a time, on a worker; the others wait here.
  std::mutex TurnMutex;
  bool Busy = false;
  std::deque<std::function<void()>> Waiting;
};

THttpFront::THttpFront(THost& Host, THttpFrontSetup Setup) : FHost(Host), FSetup(std::move(Setup)) {
  FServer = std::make_unique<THttpServer>(
      THttpServerSetup{FSetup.Address, FSetup.Port, FSetup.Path, FSetup.CertFile, FSetup.KeyFile,
                       FSetup.Limits},
      [this](std::string& Body, const TPeer& Peer, THttpServer::TReply Reply) {
        AnsiString Request(std::string_view{Body});
        std::string().swap(Body);
        Answer(Request, Peer, std::move(Reply));
      },
      [this](const std::string& Line) { FHost.Log().PeerLine("gateway connections", Line); });
  FPort = FServer->Port();
}

THttpFront::~THttpFront() { Stop(); }

void THttpFront::Start() { FServer->Start(); }

void THttpFront::Stop() {
  if (FStopped) return;
  FStopped = true;
  FStopping = true;
  FServer->Stop();
  // No worker runs any more: what a session still had queued is dropped with the connections
  // it would have answered, and every session ends here.
  std::map<int, TSessionPtr> All;
  {
    const std::lock_guard<std::mutex> Hold(FMutex);
    All.swap(FSessions);
  }
  for (const auto& [RefId, Session] : All) {
    {
      const std::lock_guard<std::mutex> Hold(Session->TurnMutex);
      Session->Waiting.clear();
    }
    const std::lock_guard<std::mutex> Hold(Session->Mutex);
    FHost.EndSession(Session->Session, Session->Peer);
  }
}

int THttpFront::SessionCount() {
  const std::lock_guard<std::mutex> Hold(FMutex);
  return static_cast<int>(FSessions.size());
}

void THttpFront::InTurn(const TSessionPtr& ASession, std::function<void()> ATask) {
  {
    const std::lock_guard<std::mutex> Hold(ASession->TurnMutex);
    if (ASession->Busy) {
      ASession->Waiting.push_back(std::move(ATask));
      return;
    }
    ASession->Busy = true;
  }
  ATask();
  NextInTurn(ASession);
}

void THttpFront::NextInTurn(const TSessionPtr& ASession) {
  {
    const std::lock_guard<std::mutex> Hold(ASession->TurnMutex);
    if (ASession->Waiting.empty()) {
      ASession->Busy = false;
      return;
    }
  }
  // The session's next task waits for a worker like any request, behind other sessions' ones.
  std::function<void()> Job = [this, ASession] {
    std::function<void()> Task;
    {
      const std::lock_guard<std::mutex> Hold(ASession->TurnMutex);
      if (ASession->Waiting.empty()) {
        ASession->Busy = false;
        return;
      }
      Task = std::move(ASession->Waiting.front());
      ASession->Waiting.pop_front();
    }
    Task();
    NextInTurn(ASession);
  };
  if (FServer->Post(Job)) return;
  // The server stops: its connections are closed, and Stop ends the session.
  const std::lock_guard<std::mutex> Hold(ASession->TurnMutex);
  ASession->Waiting.clear();
  ASession->Busy = false;
}

bool THttpFront::End(const TSessionPtr& ASession) {
  if (ASession->Ending.exchange(true)) return false;
  InTurn(ASession, [this, ASession] { EndNow(ASession); });
  return true;
}

void THttpFront::EndNow(const TSessionPtr& ASession) {
  {
    const std::lock_guard<std::mutex> Hold(ASession->Mutex);
    FHost.EndSession(ASession->Session, ASession->Peer);
  }
  const std::lock_guard<std::mutex> Hold(FMutex);
  const auto It = FSessions.find(ASession->RefId);
  if (It != FSessions.end() && It->second == ASession) FSessions.erase(It);
}

void THttpFront::SweepExpired() {
  const std::int64_t Now = Platform::MonotonicMilliseconds();
  std::vector<TSessionPtr> Expired;
  {
    const std::lock_guard<std::mutex> Hold(FMutex);
    for (const auto& [RefId, Session] : FSessions)
      if (!Session->Ending &&
          Now - Session->LastUseMs > (Session->Used ? FSetup.IdleLimitMs : FSetup.FreshLimitMs))
        Expired.push_back(Session);
  }
  for (const auto& Session : Expired)
    if (End(Session)) FHost.Log().Line("session expired " + Session->Peer.Text());
}

THttpFront::TSessionPtr THttpFront::Find(int ARefId) {
  const std::lock_guard<std::mutex> Hold(FMutex);
  const auto It = FSessions.find(ARefId);
  return It == FSessions.end() || It->second->Ending ? nullptr : It->second;
}

int THttpFront::NewRefId() {
  // Called under FMutex: the id is free when it is stored.
  for (;;) {
    std::uint32_t Value = 0;
    Platform::RandomBytes(&Value, sizeof Value);
    const int Id = static_cast<int>(Value & 0x7FFFFFFFu);
    if (Id != 0 && FSessions.find(Id) == FSessions.end()) return Id;
  }
}

void THttpFront::Reply(const THttpServer::TReply& AReply, const TPeer& APeer,
                       const std::function<AnsiString()>& AWork) {
  std::string Answer;
  try {
    Answer = AWork().ToStdString();
  } catch (const std::exception& E) {
    FHost.Log().PeerLine("gateway connections",
                         "request of " + APeer.Text() + " failed: " + THostLog::Safe(E.what()));
    return AReply(std::string(), true);
  }
  AReply(std::move(Answer), false);
}

void THttpFront::Answer(const AnsiString& ABody, const TPeer& APeer, THttpServer::TReply AReply) {
  SweepExpired();
  int RefId = 0;
  AnsiString Frame;
  try {
    Frame = KVHTTPConnection::UnPackageHTTP(ABody, RefId);
  } catch (const Platform::Exception&) {
    Frame = AnsiString();
  }
  if (!IsWholeFrame(Frame)) {
    FHost.Log().PeerLine("gateway connections",
                         "refused a request of " + APeer.Text() + ": no whole frame in its body");
    return AReply(
        KVHTTPConnection::PackageforHTTP(THost::ErrorFrame("", "No transaction"), 0).ToStdString(),
        false);
  }
  AnsiString Code(Frame.View().substr(5, 3));
  AnsiString Body(Frame.View().substr(8, static_cast<std::size_t>(Frame.GetLength()) - 9));
  Frame = AnsiString();
  TTransactionTypes Kind{};
  const bool Known = Wirepact::TryDecodeTransactionType(Code.View(), Kind);
  if (Known && Kind == TTransactionTypes::NewCon) {
    // A client's reconnect ends the session it leaves: in that session's turn, once what the
    // session has running is done.
    const TSessionPtr Left = Find(RefId);
    if (!Left || Left->Peer.Address != APeer.Address)
      return Reply(AReply, APeer, [&] { return Handshake(RefId, Body, APeer, nullptr); });
    return InTurn(Left, [this, Left, RefId, Body = std::move(Body), APeer, AReply] {
      Reply(AReply, APeer, [&] { return Handshake(RefId, Body, APeer, Left); });
    });
  }

  const TSessionPtr Session = Find(RefId);
  if (!Session)
    return AReply(KVHTTPConnection::PackageforHTTP(THost::ErrorFrame(Code, "Unknown session"), 0)
                      .ToStdString(),
                  false);
  if (!Known)
    return AReply(
        KVHTTPConnection::PackageforHTTP(
            THost::ErrorFrame(Code, "DecodeTransactionType::<" + THostLog::Safe(Code.View()) + ">"),
            RefId)
            .ToStdString(),
        false);
  // In use from now, though it may wait for its turn.
  Session->LastUseMs = Platform::MonotonicMilliseconds();
  Session->Used = true;
  InTurn(Session, [this, Session, RefId, Kind, Code = std::move(Code), Body = std::move(Body),
                   APeer, AReply] {
    Reply(AReply, APeer, [&] { return Request(*Session, RefId, Kind, Code, Body); });
  });
}

AnsiString THttpFront::Request(TGatewaySession& ASession, int ARefId, TTransactionTypes AKind,
                               const AnsiString& ACode, const AnsiString& ABody) {
  const std::lock_guard<std::mutex> Hold(ASession.Mutex);
  // Ended by a sweep or a reconnect while this request waited for its turn.
  if (!ASession.Session)
    return KVHTTPConnection::PackageforHTTP(THost::ErrorFrame(ACode, "Unknown session"), 0);
  ASession.LastUseMs = Platform::MonotonicMilliseconds();
  const std::vector<AnsiString> Reply =
      FHost.Perform(*ASession.Session, AKind, ACode, ABody, FStopping, false);
  ASession.LastUseMs = Platform::MonotonicMilliseconds();
  return KVHTTPConnection::PackageforHTTP(Reply.front(), ARefId);
}

AnsiString THttpFront::Handshake(int ARefId, const AnsiString& ABody, const TPeer& APeer,
                                 const TSessionPtr& AInSlot) {
  // The client's reconnect: the session it leaves ends before the new one starts, but only
  // once the new handshake has proved its start key; a stranger's handshake with the id, or
  // any that fails, changes nothing of it. In the left session's own turn it ends at once.
  const auto EndReplaced = [this, ARefId, &APeer, &AInSlot] {
    const TSessionPtr Old = Find(ARefId);
    if (!Old || Old->Peer.Address != APeer.Address) return;
    if (Old != AInSlot)
      End(Old);
    else if (!Old->Ending.exchange(true))
      EndNow(Old);
  };
  THost::THandshakeResult Result = FHost.Handshake(ABody, APeer, TFront::Http, EndReplaced);
  const AnsiString Answer(
      Result.Reply.View().substr(8, static_cast<std::size_t>(Result.Reply.GetLength()) - 9));
  if (!Result.Session)
    return KVHTTPConnection::PackageforHTTP(
        Wirepact::PackTransaction(Sharevault::cStartConnection() + EightBytes(0) + Answer,
                                  AnsiString()),
        0);

  auto Session = std::make_shared<TGatewaySession>();
  Session->Session = std::move(Result.Session);
  Session->Peer = APeer;
  Session->LastUseMs = Platform::MonotonicMilliseconds();
  double Value = Platform::Now();
  if (Value == 0) Value = 1.0 / 86400000.0;  // never 0: 0 is "not connected"
  int RefId = 0;
  {
    const std::lock_guard<std::mutex> Hold(FMutex);
    RefId = NewRefId();
    Session->RefId = RefId;
    FSessions.emplace(RefId, Session);
  }
  return KVHTTPConnection::PackageforHTTP(
      Wirepact::PackTransaction(Sharevault::cStartConnection() + EightBytes(Value) + Answer,
                                AnsiString()),
      RefId);
}

}  // namespace Relayhost
