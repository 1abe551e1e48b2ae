#include "Relayhost/HttpFront.h"

#include <bit>
#include <string_view>

#include "KVHTTPConnection/HttpBody.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/MonotonicClock.h"
#include "Platform/RandomBytes.h"
#include "Relayhost/Host.h"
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
  std::unique_ptr<TSession> Session;
  TPeer Peer;
  std::mutex Mutex;  // one request of the session at a time
  std::atomic<std::int64_t> LastUseMs{0};
  std::atomic<bool> Used{false};  // a request made since the handshake
};

THttpFront::THttpFront(THost& Host, THttpFrontSetup Setup) : FHost(Host), FSetup(std::move(Setup)) {
  FServer = std::make_unique<THttpServer>(
      THttpServerSetup{FSetup.Address, FSetup.Port, FSetup.Path, FSetup.CertFile, FSetup.KeyFile,
                       FSetup.Limits},
      [this](std::string& Body, const TPeer& Peer) {
        AnsiString Request(std::string_view{Body});
        std::string().swap(Body);
        return Answer(Request, Peer).ToStdString();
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
  std::map<int, std::shared_ptr<TGatewaySession>> All;
  {
    const std::lock_guard<std::mutex> Hold(FMutex);
    All.swap(FSessions);
  }
  for (const auto& [RefId, Session] : All) End(Session);
}

int THttpFront::SessionCount() {
  const std::lock_guard<std::mutex> Hold(FMutex);
  return static_cast<int>(FSessions.size());
}

void THttpFront::End(const std::shared_ptr<TGatewaySession>& ASession) {
  // A request still running on the session finishes first.
  const std::lock_guard<std::mutex> Hold(ASession->Mutex);
  FHost.EndSession(ASession->Session, ASession->Peer);
}

void THttpFront::SweepExpired() {
  const std::int64_t Now = Platform::MonotonicMilliseconds();
  std::vector<std::shared_ptr<TGatewaySession>> Expired;
  {
    const std::lock_guard<std::mutex> Hold(FMutex);
    for (auto It = FSessions.begin(); It != FSessions.end();) {
      const TGatewaySession& Session = *It->second;
      if (Now - Session.LastUseMs > (Session.Used ? FSetup.IdleLimitMs : FSetup.FreshLimitMs)) {
        Expired.push_back(It->second);
        It = FSessions.erase(It);
      } else {
        ++It;
      }
    }
  }
  for (const auto& Session : Expired) {
    FHost.Log().Line("session expired " + Session->Peer.Text());
    End(Session);
  }
}

std::shared_ptr<THttpFront::TGatewaySession> THttpFront::Find(int ARefId) {
  const std::lock_guard<std::mutex> Hold(FMutex);
  const auto It = FSessions.find(ARefId);
  return It == FSessions.end() ? nullptr : It->second;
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

AnsiString THttpFront::Answer(const AnsiString& ABody, const TPeer& APeer) {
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
    return KVHTTPConnection::PackageforHTTP(THost::ErrorFrame("", "No transaction"), 0);
  }
  const AnsiString Code(Frame.View().substr(5, 3));
  const AnsiString Body(Frame.View().substr(8, static_cast<std::size_t>(Frame.GetLength()) - 9));
  TTransactionTypes Kind{};
  const bool Known = Wirepact::TryDecodeTransactionType(Code.View(), Kind);
  if (Known && Kind == TTransactionTypes::NewCon) return Handshake(RefId, Body, APeer);

  const std::shared_ptr<TGatewaySession> Session = Find(RefId);
  if (!Session)
    return KVHTTPConnection::PackageforHTTP(THost::ErrorFrame(Code, "Unknown session"), 0);
  if (!Known)
    return KVHTTPConnection::PackageforHTTP(
        THost::ErrorFrame(Code, "DecodeTransactionType::<" + THostLog::Safe(Code.View()) + ">"),
        RefId);
  const std::lock_guard<std::mutex> Hold(Session->Mutex);
  // Ended by a sweep or a reconnect while this request waited for the session.
  if (!Session->Session)
    return KVHTTPConnection::PackageforHTTP(THost::ErrorFrame(Code, "Unknown session"), 0);
  Session->LastUseMs = Platform::MonotonicMilliseconds();
  Session->Used = true;
  const std::vector<AnsiString> Reply =
      FHost.Perform(*Session->Session, Kind, Code, Body, FStopping, false);
  Session->LastUseMs = Platform::MonotonicMilliseconds();
  return KVHTTPConnection::PackageforHTTP(Reply.front(), RefId);
}

AnsiString THttpFront::Handshake(int ARefId, const AnsiString& ABody, const TPeer& APeer) {
  // The client's reconnect: the session it leaves ends before the new one starts, but only
  // once the new handshake has proved its start key; a stranger's handshake with the id, or
  // any that fails, changes nothing of it.
  const auto EndReplaced = [this, ARefId, &APeer] {
    const std::shared_ptr<TGatewaySession> Old = Find(ARefId);
    if (!Old || Old->Peer.Address != APeer.Address) return;
    {
      const std::lock_guard<std::mutex> Hold(FMutex);
      FSessions.erase(ARefId);
    }
    End(Old);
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
    FSessions.emplace(RefId, Session);
  }
  return KVHTTPConnection::PackageforHTTP(
      Wirepact::PackTransaction(Sharevault::cStartConnection() + EightBytes(Value) + Answer,
                                AnsiString()),
      RefId);
}

}  // namespace Relayhost
