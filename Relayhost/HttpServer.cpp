#include "Relayhost/HttpServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "Platform/Exception.h"
#include "Relayhost/Host.h"
#include "Relayhost/HttpRequestReader.h"
#include "Relayhost/Listen.h"

namespace Relayhost {

namespace {

using asio::ip::tcp;

// A refused request's connection is read from and the bytes thrown away for this long at most
// (and this much at most) before it is closed, so that the peer reads the refusal instead of
// a reset.
constexpr int LingerMs = 500;
constexpr std::size_t LingerBytes = 256 * 1024;

// While the peer takes the last of a reply from the socket, how often the server looks
// whether it has taken it all: at first, and after it took some, this often, then less often
// while it takes nothing, down to once a second.
constexpr int DrainPollMs = 50;
constexpr int MaxDrainPollMs = 1000;

const char* Reason(int Status) {
  switch (Status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 413:
      return "Content Too Large";
    case 415:
      return "Unsupported Media Type";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Error";
  }
}

// What a refusal is logged as.
std::string Refusal(int Status, const THttpLimits& Limits) {
  switch (Status) {
    case 400:
      return "malformed request";
    case 404:
      return "not a POST to the gateway's path";
    case 413:
      return "body over " + std::to_string(Limits.MaxBody) + " bytes";
    case 415:
      return "body in a content coding";
    case 431:
      return "request head or trailer over " + std::to_string(THttpRequestReader::MaxHeadBytes) +
             " bytes";
    case 501:
      return "a method or transfer coding not implemented";
    case 503:
      return "large bodies in flight use the whole budget of " + std::to_string(Limits.BodyBudget) +
             " bytes";
    case 505:
      return "HTTP version other than 1.x";
    default:
      return "status " + std::to_string(Status);
  }
}

// Connection: what the answer tells of the connection ("close", "keep-alive" for an HTTP/1.0
// peer, which takes a connection as closed unless told), or nothing.
std::string Head(int Status, std::size_t Length, std::string_view Connection) {
  std::string Text = "HTTP/1.1 " + std::to_string(Status) + " " + Reason(Status) +
                     "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(Length) +
                     "\r\n";
  if (!Connection.empty()) Text.append("Connection: ").append(Connection).append("\r\n");
  return Text + "\r\n";
}

}  // namespace

struct THttpServer::TNetwork {
  asio::io_context Io;
  tcp::acceptor Acceptor{Io};
  std::unique_ptr<asio::ssl::context> Tls;
  // On the server's thread only:
  std::map<TConnection*, std::shared_ptr<TConnection>> Connections;
  std::map<std::string, int> ConnectionsFrom;
  std::size_t BudgetUsed = 0;
  // Set on the server's thread; a worker that writes a reply reads it too.
  std::atomic<bool> Stopping{false};
};

class THttpServer::TConnection : public std::enable_shared_from_this<TConnection> {
 public:
  TConnection(THttpServer& Server, asio::io_context& Io)
      : FServer(Server), FLimits(Server.FSetup.Limits), FSocket(Io), FTimer(Io) {}

  tcp::socket& Socket() { return FTls ? FTls->next_layer() : FSocket; }
  TPeer Peer;

  void Begin(asio::ssl::context* Tls) {
    Arm(FLimits.HeadMs, "no request head within " + std::to_string(FLimits.HeadMs) + " ms");
    FPhase = TPhase::Head;
    if (!Tls) return ReadRequest();
    FTls = std::make_unique<asio::ssl::stream<tcp::socket>>(std::move(FSocket), *Tls);
    FTls->async_handshake(asio::ssl::stream_base::server,
                          [Self = shared_from_this()](const asio::error_code& Error) {
                            if (Error) return Self->Close("");
                            Self->ReadRequest();
                          });
  }

  // Ends the connection at once; Why, when not empty, is logged.
  void Close(const std::string& Why) {
    if (FClosed) return;
    {
      // A worker writing a reply at once holds it: the socket is not closed under its write.
      const std::lock_guard<std::mutex> Hold(FWriteMutex);
      FClosed = true;
      asio::error_code Ignored;
      Socket().close(Ignored);
    }
    if (!Why.empty()) FServer.FLog("closed " + Peer.Text() + ": " + Why);
    Disarm();
    FServer.Release(FHeld);
    FServer.Gone(*this);
  }

  // A reply of status 200, framed for the request handed over (its head is left alone while
  // a worker has the request), and how much of it has gone out.
  struct TOutgoing {
    std::string Bytes;
    std::size_t Sent = 0;
    bool KeepAlive = true;
  };
  std::shared_ptr<TOutgoing> Framed(std::string Body) const {
    const THttpRequestReader::THead& Asked = FReader->Head();
    auto Out = std::make_shared<TOutgoing>();
    Out->KeepAlive = Asked.KeepAlive && !FServer.FNet->Stopping;
    Out->Bytes =
        Head(200, Body.size(),
             !Out->KeepAlive ? "close" : (Asked.Version == "HTTP/1.0" ? "keep-alive" : ""));
    Out->Bytes.append(Body);
    return Out;
  }

  // From a worker, on a plain connection: writes what the socket takes of Out now, without
  // waiting, so that the reply leaves without a turn of the server's thread; Continue does the
  // rest there.
  void WriteAtOnce(TOutgoing& Out) {
    const std::lock_guard<std::mutex> Hold(FWriteMutex);
    while (!FClosed && Out.Sent < Out.Bytes.size()) {
      const ssize_t Sent = ::send(FSocket.native_handle(), Out.Bytes.data() + Out.Sent,
                                  Out.Bytes.size() - Out.Sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (Sent < 0 && errno == EINTR) continue;
      if (Sent <= 0) return;
      Out.Sent += static_cast<std::size_t>(Sent);
    }
  }

  // On the server's thread: the reply to the request handed over, Out->Sent bytes of it
  // written already; the rest goes out as the peer takes it, then the next request is read.
  void Continue(const std::shared_ptr<TOutgoing>& Out) {
    if (FClosed) return;
    FServer.Release(FHeld);
    FPhase = TPhase::Writing;
    FTakenAt = std::chrono::steady_clock::now();
    if (Out->Sent < Out->Bytes.size()) {
      Arm(FLimits.WriteMs, "");
      return WriteRest(Out);
    }
    Written(Out->KeepAlive);
  }

  void Written(bool KeepAlive) {
    if (!KeepAlive) return Linger();
    ReadRequest();
  }

  // From a worker: the reply to the request handed over.
  void Answered(std::string Body, bool Failed) {
    if (FClosed) return;
    if (Failed) {
      FServer.Release(FHeld);
      return Refuse(500);
    }
    Continue(Framed(std::move(Body)));
  }

 private:
  enum class TPhase { Waiting, Head, Body, Working, Writing, Lingering };

  // Sets the connection's one timer; an expiry already on its way when the timer is set again
  // or stopped (Disarm) is of no account.
  void Arm(int Ms, std::string Why) {
    const std::uint64_t Armed = ++FArmed;
    FTimer.expires_after(std::chrono::milliseconds(Ms));
    FTimer.async_wait([Self = shared_from_this(), Why = std::move(Why),
                       Armed](const asio::error_code& E) {
      if (E || Armed != Self->FArmed || Self->FClosed) return;
      if (Self->FPhase == TPhase::Writing || (Self->FPhase == TPhase::Waiting && Self->FDraining))
        return Self->Watch();
      Self->Close(Self->FPhase == TPhase::Lingering ? std::string() : Why);
    });
  }

  void Disarm() {
    ++FArmed;
    FTimer.cancel();
  }

  // The bytes the socket holds that the peer has not acknowledged yet.
  int Unacknowledged() {
    int Count = 0;
    if (::ioctl(Socket().native_handle(), SIOCOUTQ, &Count) != 0) return 0;
    return Count;
  }

  // A reply is not done with when the last of it is handed to the socket, but when the peer
  // has taken it: until then the connection is not idle, however long a slow reader takes,
  // and only a reply the peer stops taking for WriteMs ends it, at once (a reset, so that the
  // system keeps none of its bytes for it).
  void Watch() {
    const auto Now = std::chrono::steady_clock::now();
    if (FPhase == TPhase::Waiting) {
      const int Unacked = Unacknowledged();
      if (Unacked == 0) {
        FDraining = false;
        return Arm(FLimits.KeepAliveMs, "");
      }
      if (Unacked < FUnacked) {
        FTakenAt = Now;
        FDrainPollMs = DrainPollMs;
      }
      FUnacked = Unacked;
    }
    const auto Stalled =
        std::chrono::duration_cast<std::chrono::milliseconds>(Now - FTakenAt).count();
    if (Stalled >= FLimits.WriteMs) {
      const ::linger Abort{1, 0};
      ::setsockopt(Socket().native_handle(), SOL_SOCKET, SO_LINGER, &Abort, sizeof Abort);
      return Close("reply not taken for " + std::to_string(FLimits.WriteMs) + " ms");
    }
    const int Left = FLimits.WriteMs - static_cast<int>(Stalled);
    if (FPhase == TPhase::Writing) return Arm(Left, "");
    Arm(std::min(FDrainPollMs, Left), "");
    FDrainPollMs = std::min(FDrainPollMs * 2, MaxDrainPollMs);
  }

  // The rest of Out, in pieces as the socket takes them; each piece counts as the peer taking
  // some of the reply.
  void WriteRest(const std::shared_ptr<TOutgoing>& Out) {
    auto Done = [Self = shared_from_this(), Out](const asio::error_code& Error, std::size_t N) {
      if (Error || Self->FClosed) return Self->Close("");
      Out->Sent += N;
      Self->FTakenAt = std::chrono::steady_clock::now();
      if (Out->Sent < Out->Bytes.size()) return Self->WriteRest(Out);
      Self->Written(Out->KeepAlive);
    };
    const asio::const_buffer Rest(Out->Bytes.data() + Out->Sent, Out->Bytes.size() - Out->Sent);
    if (FTls)
      FTls->async_write_some(Rest, std::move(Done));
    else
      FSocket.async_write_some(Rest, std::move(Done));
  }

  template <typename THandler>
  void ReadSome(THandler&& Handler) {
    if (FTls)
      FTls->async_read_some(asio::buffer(FIn), std::forward<THandler>(Handler));
    else
      FSocket.async_read_some(asio::buffer(FIn), std::forward<THandler>(Handler));
  }

  template <typename THandler>
  void Write(const std::string& Bytes, THandler&& Handler) {
    auto Done = [H = std::forward<THandler>(Handler)](const asio::error_code& E, std::size_t) {
      H(E);
    };
    if (FTls)
      asio::async_write(*FTls, asio::buffer(Bytes), std::move(Done));
    else
      asio::async_write(FSocket, asio::buffer(Bytes), std::move(Done));
  }

  void ReadRequest() {
    if (FClosed) return;
    FReader = std::make_unique<THttpRequestReader>(
        FLimits.MaxBody, [this](std::size_t Total) { return FServer.Reserve(FHeld, Total); });
    FHeadSeen = false;
    FDueMs = 0;
    if (FPhase != TPhase::Head) {
      // Idle from when the peer has taken the whole reply, not from when the socket had it.
      FPhase = TPhase::Waiting;
      FUnacked = Unacknowledged();
      FDraining = FUnacked > 0;
      FDrainPollMs = DrainPollMs;
      Arm(FDraining ? FDrainPollMs : FLimits.KeepAliveMs, "");
    }
    if (!FPending.empty()) {
      const std::string Pending = std::move(FPending);
      FPending.clear();
      return Feed(Pending);
    }
    ReadMore();
  }

  void ReadMore() {
    ReadSome([Self = shared_from_this()](const asio::error_code& Error, std::size_t Count) {
      if (Error || Self->FClosed) return Self->Close("");
      Self->Feed(std::string_view(Self->FIn.data(), Count));
    });
  }

  void Feed(std::string_view Data) {
    for (;;) {
      const std::size_t Used = FReader->Feed(Data);
      Data.remove_prefix(Used);
      if (FPhase == TPhase::Waiting && FReader->Started()) {
        FPhase = TPhase::Head;
        FDraining = false;
        Due(FLimits.HeadMs, "no request head within " + std::to_string(FLimits.HeadMs) + " ms");
      }
      const THttpRequestReader::TState State = FReader->State();
      if (State == THttpRequestReader::TState::Failed) return Refuse(FReader->Status());
      if (State == THttpRequestReader::TState::Head) {
        ArmDue();
        return ReadMore();
      }
      if (!FHeadSeen) {
        FHeadSeen = true;
        const THttpRequestReader::THead& H = FReader->Head();
        if (H.Method != "POST" || H.Target != FServer.FSetup.Path) return Refuse(404);
        if (State == THttpRequestReader::TState::Body) {
          if (!FReader->ReserveBody()) return Refuse(FReader->Status());
          FPhase = TPhase::Body;
          Due(FLimits.BodyMs, "no request body within " + std::to_string(FLimits.BodyMs) + " ms");
          if (H.ExpectsContinue && Data.empty()) {
            ArmDue();
            return SendContinue();
          }
        }
      }
      if (FReader->State() == THttpRequestReader::TState::Done) {
        FPending.assign(Data);
        return Work();
      }
      if (Data.empty()) {
        ArmDue();
        return ReadMore();
      }
    }
  }

  // A deadline of the request being read, armed only when the request must wait for more
  // bytes: one that comes whole with the read that starts it never sets the timer.
  void Due(int Ms, std::string Why) {
    FDueMs = Ms;
    FDueWhy = std::move(Why);
  }
  void ArmDue() {
    if (FDueMs == 0) return;
    Arm(std::exchange(FDueMs, 0), std::move(FDueWhy));
  }

  // The peer waits to be told to send its body.
  void SendContinue() {
    auto Out = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
    Write(*Out, [Self = shared_from_this(), Out](const asio::error_code& Error) {
      if (Error) return Self->Close("");
      Self->ReadMore();
    });
  }

  void Work() {
    FPhase = TPhase::Working;
    FDueMs = 0;
    Disarm();
    auto Body = std::make_shared<std::string>(std::move(FReader->Body()));
    std::function<void()> Job = [Self = shared_from_this(), Body] {
      const auto Pending = std::make_shared<TPendingReply>(Self);
      const TReply Reply = [Pending](std::string Answer, bool Failed) {
        Pending->Send(std::move(Answer), Failed);
      };
      try {
        Self->FServer.FHandler(*Body, Self->Peer, Reply);
      } catch (const std::exception& E) {
        Self->FServer.FLog("request of " + Self->Peer.Text() +
                           " failed: " + THostLog::Safe(E.what()));
        Reply(std::string(), true);
      }
      std::string().swap(*Body);
    };
    FServer.Post(Job);
  }

  // The answer to one request, given once from any thread, 500 when nobody gives it.
  class TPendingReply {
   public:
    explicit TPendingReply(std::shared_ptr<TConnection> Connection)
        : FConnection(std::move(Connection)) {}
    TPendingReply(const TPendingReply&) = delete;
    TPendingReply& operator=(const TPendingReply&) = delete;
    ~TPendingReply() { Send(std::string(), true); }

    void Send(std::string Answer, bool Failed) {
      if (FSent.exchange(true)) return;
      if (!Failed && !FConnection->FTls) {
        const std::shared_ptr<TOutgoing> Out = FConnection->Framed(std::move(Answer));
        FConnection->WriteAtOnce(*Out);
        asio::post(FConnection->FTimer.get_executor(),
                   [Connection = FConnection, Out] { Connection->Continue(Out); });
        return;
      }
      asio::post(FConnection->FTimer.get_executor(),
                 [Connection = FConnection, Answer = std::move(Answer), Failed]() mutable {
                   Connection->Answered(std::move(Answer), Failed);
                 });
    }

   private:
    std::shared_ptr<TConnection> FConnection;
    std::atomic<bool> FSent{false};
  };

  // Answers Status and closes: the request is not read any further.
  void Refuse(int Status) {
    FServer.FLog("refused a request of " + Peer.Text() + ": " + Refusal(Status, FLimits));
    FServer.Release(FHeld);
    auto Out = std::make_shared<std::string>(Head(Status, 0, "close"));
    FPhase = TPhase::Writing;
    Arm(FLimits.WriteMs, "");
    Write(*Out, [Self = shared_from_this(), Out](const asio::error_code& Error) {
      if (Error) return Self->Close("");
      Self->Linger();
    });
  }

  // Sends nothing more and throws away what still comes for a short while, then closes: a peer
  // still sending reads what it was answered rather than a reset.
  void Linger() {
    FPhase = TPhase::Lingering;
    asio::error_code Ignored;
    Socket().shutdown(tcp::socket::shutdown_send, Ignored);
    Arm(LingerMs, "");
    Drain();
  }

  void Drain() {
    Socket().async_read_some(asio::buffer(FIn), [Self = shared_from_this()](
                                                    const asio::error_code& Error, std::size_t N) {
      Self->FLingered += N;
      if (Error || Self->FClosed || Self->FLingered > LingerBytes) return Self->Close("");
      Self->Drain();
    });
  }

  THttpServer& FServer;
  const THttpLimits& FLimits;
  tcp::socket FSocket;
  std::unique_ptr<asio::ssl::stream<tcp::socket>> FTls;
  asio::steady_timer FTimer;
  std::unique_ptr<THttpRequestReader> FReader;
  std::array<char, 16384> FIn{};
  std::string FPending;   // bytes read past the request: the next one's
  std::size_t FHeld = 0;  // the body's share of the budget
  std::size_t FLingered = 0;
  TPhase FPhase = TPhase::Head;
  bool FHeadSeen = false;
  // Written under FWriteMutex (read there by a worker writing a reply at once).
  bool FClosed = false;
  std::mutex FWriteMutex;
  // The deadline Due set and ArmDue has not armed yet (0: none).
  int FDueMs = 0;
  std::string FDueWhy;
  // When the peer last took some of a reply (the socket took a piece of it, or the peer
  // acknowledged bytes the socket held), and how many bytes it had not acknowledged when last
  // looked at. Draining: waiting for the next request while the peer has not taken the whole
  // reply yet.
  std::chrono::steady_clock::time_point FTakenAt;
  std::uint64_t FArmed = 0;  // how often the timer was set or stopped
  int FUnacked = 0;
  bool FDraining = false;
  int FDrainPollMs = DrainPollMs;
};

THttpServer::THttpServer(THttpServerSetup Setup, THandler Handler, TLogger Log)
    : FSetup(std::move(Setup)),
      FHandler(std::move(Handler)),
      FLog(std::move(Log)),
      FNet(std::make_unique<TNetwork>()) {
  if (!FSetup.CertFile.empty() || !FSetup.KeyFile.empty()) {
    FNet->Tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    asio::error_code Error;
    FNet->Tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                               asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                               asio::ssl::context::no_tlsv1_1,
                           Error);
    if (!Error) FNet->Tls->use_certificate_chain_file(FSetup.CertFile, Error);
    if (!Error) FNet->Tls->use_private_key_file(FSetup.KeyFile, asio::ssl::context::pem, Error);
    if (Error)
      throw Platform::Exception("Cannot serve https: certificate " + FSetup.CertFile + " or key " +
                                FSetup.KeyFile + " not loaded");
  }
  FPort = Listen(FNet->Acceptor, FSetup.Address, FSetup.Port, " for HTTP");
}

THttpServer::~THttpServer() { Stop(); }

void THttpServer::Start() {
  {
    const std::lock_guard<std::mutex> Hold(FJobsMutex);
    for (int I = 0; I < FSetup.Limits.Workers; ++I) FWorkers.emplace_back([this] { WorkerLoop(); });
  }
  AcceptNext();
  FThread = std::thread([this] { FNet->Io.run(); });
}

void THttpServer::Stop() {
  if (FStopped) return;
  FStopped = true;
  asio::post(FNet->Io, [this] {
    FNet->Stopping = true;
    asio::error_code Ignored;
    FNet->Acceptor.close(Ignored);
    const auto All = FNet->Connections;
    for (const auto& [Key, Connection] : All) Connection->Close("");
  });
  {
    const std::lock_guard<std::mutex> Hold(FJobsMutex);
    FJobsStopping = true;
  }
  FJobsWake.notify_all();
  for (std::thread& Worker : FWorkers)
    if (Worker.joinable()) Worker.join();
  asio::post(FNet->Io, [this] { FNet->Io.stop(); });
  if (FThread.joinable()) FThread.join();
  FJobs.clear();
}

void THttpServer::AcceptNext() {
  auto Connection = std::make_shared<TConnection>(*this, FNet->Io);
  FNet->Acceptor.async_accept(Connection->Socket(),
                              [this, Connection](const asio::error_code& Error) {
                                if (Error || FNet->Stopping) return;
                                Accepted(Connection);
                                AcceptNext();
                              });
}

void THttpServer::Accepted(std::shared_ptr<TConnection> Connection) {
  asio::error_code Error;
  const tcp::endpoint Remote = Connection->Socket().remote_endpoint(Error);
  if (Error) {
    Connection->Socket().close(Error);
    return;
  }
  Connection->Peer = TPeer{Remote.address().to_string(), Remote.port()};
  // Replies go out whole, at once: none waits for the peer to acknowledge an earlier one.
  Connection->Socket().set_option(tcp::no_delay(true), Error);
  const std::string& Address = Connection->Peer.Address;
  std::string Full;
  if (static_cast<int>(FNet->Connections.size()) >= FSetup.Limits.MaxConnections)
    Full = std::to_string(FNet->Connections.size()) + " HTTP connections already";
  else if (FNet->ConnectionsFrom[Address] >= FSetup.Limits.MaxConnectionsPerAddress)
    Full = std::to_string(FNet->ConnectionsFrom[Address]) +
           " HTTP connections from its address already";
  if (!Full.empty()) {
    if (FNet->ConnectionsFrom[Address] == 0) FNet->ConnectionsFrom.erase(Address);
    FLog("closed a connection of " + Connection->Peer.Text() + ": " + Full);
    Connection->Socket().close(Error);
    return;
  }
  ++FNet->ConnectionsFrom[Address];
  FNet->Connections.emplace(Connection.get(), Connection);
  Connection->Begin(FNet->Tls.get());
}

void THttpServer::Gone(TConnection& Connection) {
  const auto From = FNet->ConnectionsFrom.find(Connection.Peer.Address);
  if (From != FNet->ConnectionsFrom.end() && --From->second == 0) FNet->ConnectionsFrom.erase(From);
  FNet->Connections.erase(&Connection);
}

bool THttpServer::Reserve(std::size_t& Held, std::size_t Total) {
  const std::size_t Needed = Total > FSetup.Limits.SmallBody ? Total : 0;
  if (Needed <= Held) return true;
  if (FNet->BudgetUsed - Held + Needed > FSetup.Limits.BodyBudget) return false;
  FNet->BudgetUsed = FNet->BudgetUsed - Held + Needed;
  Held = Needed;
  return true;
}

void THttpServer::Release(std::size_t& Held) {
  FNet->BudgetUsed -= Held;
  Held = 0;
}

bool THttpServer::Post(std::function<void()>& Job) {
  {
    const std::lock_guard<std::mutex> Hold(FJobsMutex);
    if (FJobsStopping) return false;
    FJobs.push_back(std::move(Job));
    // Every worker has a job: one more, up to the limit, rather than a job waiting for workers
    // that may all wait for something else.
    if (FIdleWorkers < FJobs.size() &&
        static_cast<int>(FWorkers.size()) <
            std::max(FSetup.Limits.Workers, FSetup.Limits.MaxWorkers))
      FWorkers.emplace_back([this] { WorkerLoop(); });
  }
  FJobsWake.notify_one();
  return true;
}

void THttpServer::WorkerLoop() {
  for (;;) {
    std::function<void()> Job;
    {
      std::unique_lock<std::mutex> Hold(FJobsMutex);
      ++FIdleWorkers;
      FJobsWake.wait(Hold, [this] { return FJobsStopping || !FJobs.empty(); });
      --FIdleWorkers;
      if (FJobsStopping) return;
      Job = std::move(FJobs.front());
      FJobs.pop_front();
    }
    Job();
  }
}

}  // namespace Relayhost
