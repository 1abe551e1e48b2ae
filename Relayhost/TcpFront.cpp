#include "Relayhost/TcpFront.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <asio.hpp>

#include "Relayhost/Host.h"
#include "Relayhost/HostLimits.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/TransactionFrame.h"
#include "Wirepact/TransactionTypes.h"
#include "Wirepact/WireBytes.h"

namespace Relayhost {

namespace {

using asio::ip::tcp;
using Wirepact::TTransactionTypes;

// The frame head: "<", the 4-byte body size, the 3-byte code.
constexpr std::size_t FrameHeadSize = 8;
// A client that takes no bytes of a reply for this long is given up.
constexpr int WriteLimitMs = 60000;
// No limit: waiting for the next frame of an admitted connection.
constexpr int NoLimit = -1;

bool IsByte(char Got, Bytewell::AnsiChar Wanted) {
  return static_cast<Bytewell::Byte>(Got) == static_cast<Bytewell::Byte>(Wanted);
}

}  // namespace

struct TTcpFront::TListener {
  asio::io_context Io;
  tcp::acceptor Acceptor{Io};
};

class TTcpFront::TConnection {
 public:
  explicit TConnection(THost& Host) : FHost(Host) {}

  tcp::socket& Socket() { return FSocket; }
  bool Finished() const { return FFinished; }
  std::thread& Thread() { return FThread; }

  void Start() {
    asio::error_code Error;
    const tcp::endpoint Remote = FSocket.remote_endpoint(Error);
    if (!Error) FPeer = TPeer{Remote.address().to_string(), Remote.port()};
    FThread = std::thread([this] { Run(); });
  }

  // From another thread: ends whatever the connection waits for, and the connection.
  void Stop() {
    FStopping = true;
    asio::post(FIo, [this] {
      asio::error_code Ignored;
      FSocket.shutdown(tcp::socket::shutdown_both, Ignored);
      FSocket.close(Ignored);
      FTimer.cancel();
    });
  }

 private:
  void Run() {
    try {
      Serve();
    } catch (const std::exception& E) {
      FHost.Log().Line("connection " + FPeer.Text() + " failed: " + THostLog::Safe(E.what()));
    }
    FHost.EndSession(FSession, FPeer);
    asio::error_code Ignored;
    FSocket.shutdown(tcp::socket::shutdown_both, Ignored);
    FSocket.close(Ignored);
    FFinished = true;
  }

  void Serve() {
    const int Idle = FHost.Setup().Options.FrameIdleMs;
    for (;;) {
      // Between frames a connection may wait as long as it likes (only Stop ends that wait);
      // once a frame has begun, every further byte must come within the idle limit.
      char Head[FrameHeadSize];
      if (!ReadExact(Head, 1, FSession ? NoLimit : Idle)) return;
      if (!IsByte(Head[0], Sharevault::CTransactionStart)) return Drop("frame without '<'");
      if (!ReadExact(Head + 1, FrameHeadSize - 1, Idle)) return;
      const std::uint32_t Size = Wirepact::GetUInt32(reinterpret_cast<Bytewell::Byte*>(Head + 1));
      if (Size > Sharevault::MaxTransactionBodySize)
        return Drop("frame of " + std::to_string(Size) + " bytes");
      if (!FSession && Size > MaxHandshakeBodySize)
        return Drop("frame of " + std::to_string(Size) + " bytes before a handshake");
      std::string Rest;
      if (!ReadGrowing(Rest, std::size_t{Size} + 1, Idle)) return;
      if (!IsByte(Rest.back(), Sharevault::CTransactionEnd)) return Drop("frame without '>'");
      Rest.pop_back();

      const AnsiString Code(std::string_view(Head + 5, 3));
      TTransactionTypes Kind{};
      const bool Known = Wirepact::TryDecodeTransactionType(Code.View(), Kind);
      if (Known && Kind == TTransactionTypes::NewCon) {
        FHost.EndSession(FSession, FPeer);
        THost::THandshakeResult Result = FHost.Handshake(AnsiString(std::string_view(Rest)), FPeer);
        const bool Admitted = Result.Session != nullptr;
        FSession = std::move(Result.Session);
        if (!Write(Result.Reply) || !Admitted) return;
        continue;
      }
      if (!FSession) {
        // Nothing is served before a handshake: one error reply, then the door closes.
        Write(THost::ErrorFrame(Code, "No session: a connection starts with Sct"));
        return;
      }
      if (!Known) {
        if (!Write(THost::ErrorFrame(
                Code, "DecodeTransactionType::<" + THostLog::Safe(Code.View()) + ">")))
          return;
        continue;
      }
      for (const AnsiString& Frame :
           FHost.Perform(*FSession, Kind, Code, AnsiString(std::string_view(Rest)), FStopping))
        if (!Write(Frame)) return;
    }
  }

  void Drop(const std::string& Why) { FHost.Log().Line("closed " + FPeer.Text() + ": " + Why); }

  // Runs the connection's own context until Done, the time limit (LimitMs >= 0) or Stop; on
  // the time limit the socket's operations are cancelled, which ends them with an error.
  void RunUntilDone(bool& Done, int LimitMs) {
    bool TimedOut = false;
    if (LimitMs >= 0) {
      FTimer.expires_after(std::chrono::milliseconds(LimitMs));
      FTimer.async_wait([this, &TimedOut](const asio::error_code& Error) {
        if (Error) return;
        TimedOut = true;
        asio::error_code Ignored;
        FSocket.cancel(Ignored);
      });
    }
    FIo.restart();
    while (!Done && FIo.run_one() > 0) {
    }
    FTimer.cancel();
    // The timer's cancelled wait must run before the next round starts one anew.
    FIo.restart();
    FIo.poll();
    (void)TimedOut;
  }

  // Reads what has come, 1 to Count bytes, into Dest; false when the connection ends, the
  // time limit passes or Stop comes first.
  bool ReadSome(char* Dest, std::size_t Count, int LimitMs, std::size_t& Read) {
    if (FStopping) return false;
    bool Done = false;
    asio::error_code Error;
    Read = 0;
    FSocket.async_read_some(asio::buffer(Dest, Count),
                            [&](const asio::error_code& E, std::size_t N) {
                              Error = E;
                              Read = N;
                              Done = true;
                            });
    RunUntilDone(Done, LimitMs);
    return Done && !Error && Read > 0;
  }

  bool ReadExact(char* Dest, std::size_t Count, int LimitMs) {
    std::size_t Got = 0;
    while (Got < Count) {
      std::size_t Read = 0;
      if (!ReadSome(Dest + Got, Count - Got, LimitMs, Read)) return false;
      Got += Read;
    }
    return true;
  }

  // Count bytes into Into, which grows with the bytes that arrive: a peer that announces a
  // large frame and sends nothing costs one piece, not the size it announced.
  bool ReadGrowing(std::string& Into, std::size_t Count, int LimitMs) {
    Into.clear();
    std::string Piece;
    while (Into.size() < Count) {
      Piece.resize(std::min(Count - Into.size(), FrameReadPiece));
      std::size_t Got = 0;
      if (!ReadSome(Piece.data(), Piece.size(), LimitMs, Got)) return false;
      Into.append(Piece, 0, Got);
    }
    return true;
  }

  bool Write(const AnsiString& Frame) {
    if (FStopping) return false;
    bool Done = false;
    asio::error_code Error;
    asio::async_write(FSocket, asio::buffer(Frame.View().data(), Frame.View().size()),
                      [&](const asio::error_code& E, std::size_t) {
                        Error = E;
                        Done = true;
                      });
    RunUntilDone(Done, WriteLimitMs);
    return Done && !Error;
  }

  THost& FHost;
  asio::io_context FIo;
  tcp::socket FSocket{FIo};
  asio::steady_timer FTimer{FIo};
  TPeer FPeer;
  std::unique_ptr<TSession> FSession;
  std::atomic<bool> FStopping{false};
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};

TTcpFront::TTcpFront(THost& Host, const std::string& Address, int Port)
    : FHost(Host), FListener(std::make_unique<TListener>()) {
  asio::error_code Error;
  const asio::ip::address Bound = asio::ip::make_address(Address, Error);
  if (Error) throw Platform::Exception("Cannot listen on " + Address + ": not an address");
  const tcp::endpoint Local(Bound, static_cast<unsigned short>(Port));
  tcp::acceptor& Acceptor = FListener->Acceptor;
  Acceptor.open(Local.protocol(), Error);
  if (!Error) Acceptor.set_option(tcp::acceptor::reuse_address(true), Error);
  if (!Error) Acceptor.bind(Local, Error);
  if (!Error) Acceptor.listen(asio::socket_base::max_listen_connections, Error);
  if (Error)
    throw Platform::Exception("Cannot listen on " + Address + ":" + std::to_string(Port) + ": " +
                              Error.message());
  FPort = Acceptor.local_endpoint().port();
}

TTcpFront::~TTcpFront() { Stop(); }

void TTcpFront::Start() {
  AcceptNext();
  FAcceptThread = std::thread([this] { FListener->Io.run(); });
}

void TTcpFront::AcceptNext() {
  auto Connection = std::make_shared<TConnection>(FHost);
  FListener->Acceptor.async_accept(Connection->Socket(),
                                   [this, Connection](const asio::error_code& Error) {
                                     if (Error || FStopping) return;
                                     Accepted(Connection);
                                     AcceptNext();
                                   });
}

void TTcpFront::Accepted(std::shared_ptr<TConnection> Connection) {
  ReapFinished();
  const std::lock_guard<std::mutex> Hold(FMutex);
  if (static_cast<int>(FConnections.size()) >= MaxSessions) {
    FHost.Log().Line("closed a connection: " + std::to_string(MaxSessions) +
                     " connections served already");
    asio::error_code Ignored;
    Connection->Socket().close(Ignored);
    return;
  }
  FConnections.push_back(Connection);
  Connection->Start();
}

void TTcpFront::ReapFinished() {
  std::list<std::shared_ptr<TConnection>> Done;
  {
    const std::lock_guard<std::mutex> Hold(FMutex);
    for (auto It = FConnections.begin(); It != FConnections.end();) {
      if ((*It)->Finished()) {
        Done.push_back(*It);
        It = FConnections.erase(It);
      } else {
        ++It;
      }
    }
  }
  for (const auto& Connection : Done) Connection->Thread().join();
}

void TTcpFront::Stop() {
  if (FStopping.exchange(true)) return;
  asio::post(FListener->Io, [this] {
    asio::error_code Ignored;
    FListener->Acceptor.close(Ignored);
  });
  if (FAcceptThread.joinable()) FAcceptThread.join();
  std::list<std::shared_ptr<TConnection>> All;
  {
    const std::lock_guard<std::mutex> Hold(FMutex);
    All.swap(FConnections);
  }
  for (const auto& Connection : All) Connection->Stop();
  for (const auto& Connection : All)
    if (Connection->Thread().joinable()) Connection->Thread().join();
}

}  // namespace Relayhost
