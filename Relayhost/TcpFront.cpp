#include "Relayhost/TcpFront.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <asio.hpp>

#include "Relayhost/Host.h"
#include "Relayhost/HostLimits.h"
#include "Relayhost/Listen.h"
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
// One read of the socket takes up to this much, what was not asked for kept for the next: a
// whole small frame (head and body) comes with one read. Larger reads go straight where asked.
constexpr std::size_t ReadAhead = 16 * 1024;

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
  TConnection(THost& Host, TTcpFront& Front) : FHost(Host), FFront(Front) {}

  tcp::socket& Socket() { return FSocket; }
  bool Finished() const { return FFinished; }
  std::thread& Thread() { return FThread; }
  const TPeer& Peer() const { return FPeer; }
  // Not yet admitted by a handshake; guarded by the front's mutex.
  bool Unadmitted = true;

  // The peer the accepted socket comes from; false when it is gone already.
  bool FindPeer() {
    asio::error_code Error;
    const tcp::endpoint Remote = FSocket.remote_endpoint(Error);
    if (Error) return false;
    FPeer = TPeer{Remote.address().to_string(), Remote.port()};
    return true;
  }

  void Start() {
    FHandshakeDeadline = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(FHost.Setup().Options.HandshakeMs);
    // Reads and writes are tried at once, and waited for (with a time limit) only when the
    // socket cannot take or give bytes now.
    asio::error_code Ignored;
    FSocket.non_blocking(true, Ignored);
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
    FFront.Left(*this);
    asio::error_code Ignored;
    FSocket.shutdown(tcp::socket::shutdown_both, Ignored);
    FSocket.close(Ignored);
    FFinished = true;
  }

  void Serve() {
    const THostOptions& Options = FHost.Setup().Options;
    const int Idle = Options.FrameIdleMs;
    // Admitted, and no request made since.
    bool Fresh = false;
    for (;;) {
      // Between frames an admitted connection may wait as long as it likes once it has made a
      // request (only Stop ends that wait); a fresh session only a short while. Once a frame
      // has begun, every further byte must come within the idle limit. Before its handshake a
      // connection is bounded by its handshake deadline as well, however its bytes trickle in.
      char Head[FrameHeadSize];
      if (!ReadExact(Head, 1, !FSession ? Idle : Fresh ? Options.FreshSessionMs : NoLimit)) {
        if (!FSession && !FStopping && BeforeDeadline() <= 0)
          Drop("no handshake within " + std::to_string(Options.HandshakeMs) + " ms");
        else if (Fresh && !FStopping)
          Drop("no request within " + std::to_string(Options.FreshSessionMs) +
               " ms of the handshake");
        return;
      }
      if (!IsByte(Head[0], Sharevault::CTransactionStart)) return Drop("frame without '<'");
      if (!ReadExact(Head + 1, FrameHeadSize - 1, Idle)) return DropLate();
      const std::uint32_t Size = Wirepact::GetUInt32(reinterpret_cast<Bytewell::Byte*>(Head + 1));
      if (Size > Sharevault::MaxTransactionBodySize)
        return Drop("frame of " + std::to_string(Size) + " bytes");
      if (!FSession && Size > MaxHandshakeBodySize)
        return Drop("frame of " + std::to_string(Size) + " bytes before a handshake");
      std::string Rest;
      if (!ReadGrowing(Rest, std::size_t{Size} + 1, Idle)) return DropLate();
      if (!IsByte(Rest.back(), Sharevault::CTransactionEnd)) return Drop("frame without '>'");
      Rest.pop_back();

      const AnsiString Code(std::string_view(Head + 5, 3));
      TTransactionTypes Kind{};
      const bool Known = Wirepact::TryDecodeTransactionType(Code.View(), Kind);
      if (Known && Kind == TTransactionTypes::NewCon) {
        THost::THandshakeResult Result =
            FHost.Handshake(AnsiString(std::string_view(Rest)), FPeer, TFront::Tcp,
                            [this] { FHost.EndSession(FSession, FPeer); });
        const bool Admitted = Result.Session != nullptr;
        if (Admitted) {
          FSession = std::move(Result.Session);
          FFront.Admit(*this);
          Fresh = true;
        }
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
      Fresh = false;
      for (const AnsiString& Frame :
           FHost.Perform(*FSession, Kind, Code, AnsiString(std::string_view(Rest)), FStopping))
        if (!Write(Frame)) return;
    }
  }

  void Drop(const std::string& Why) {
    FHost.Log().PeerLine("closed connections", "closed " + FPeer.Text() + ": " + Why);
  }

  // A frame left half-read: logged when the handshake deadline is what ended it.
  void DropLate() {
    if (!FSession && !FStopping && BeforeDeadline() <= 0)
      Drop("no handshake within " + std::to_string(FHost.Setup().Options.HandshakeMs) + " ms");
  }

  // Milliseconds left before the handshake deadline.
  std::int64_t BeforeDeadline() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(FHandshakeDeadline -
                                                                 std::chrono::steady_clock::now())
        .count();
  }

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
    if (LimitMs >= 0) {
      FTimer.cancel();
      // The timer's cancelled wait must run before the next round starts one anew.
      FIo.restart();
      FIo.poll();
    }
    (void)TimedOut;
  }

  // Waits until the socket has bytes (or its end, or an error) to read; false when the time
  // limit passes or Stop comes first.
  bool WaitReadable(int LimitMs) {
    bool Done = false;
    asio::error_code Error;
    FSocket.async_wait(tcp::socket::wait_read, [&](const asio::error_code& E) {
      Error = E;
      Done = true;
    });
    RunUntilDone(Done, LimitMs);
    return Done && !Error && !FStopping;
  }

  // Reads what has come, 1 to Count bytes, into Dest; false when the connection ends, the
  // time limit passes or Stop comes first. Bytes an earlier read took ahead come first; a read
  // of the socket takes what is there, up to ReadAhead bytes past Count, and keeps the rest.
  bool ReadSome(char* Dest, std::size_t Count, int LimitMs, std::size_t& Read) {
    Read = 0;
    if (FStopping) return false;
    if (!FSession) {
      const std::int64_t Left = BeforeDeadline();
      if (Left <= 0) return false;
      if (LimitMs < 0 || Left < LimitMs) LimitMs = static_cast<int>(Left);
    }
    if (FAheadAt < FAheadEnd) {
      Read = std::min(Count, FAheadEnd - FAheadAt);
      std::copy_n(FAhead.data() + FAheadAt, Read, Dest);
      FAheadAt += Read;
      return true;
    }
    const bool Direct = Count >= ReadAhead;
    if (!Direct && FAhead.empty()) FAhead.resize(ReadAhead);
    // Right after a reply the client's next request is seldom there yet: waiting for it first
    // spares a read that would find nothing.
    if (std::exchange(FReplied, false) && !WaitReadable(LimitMs)) return false;
    for (;;) {
      asio::error_code Error;
      std::size_t Got = 0;
      if (Direct) {
        Got = FSocket.read_some(asio::buffer(Dest, Count), Error);
      } else {
        Got = FSocket.read_some(asio::buffer(FAhead), Error);
        FAheadEnd = Error ? 0 : Got;
        FAheadAt = 0;
      }
      if (Error == asio::error::would_block || Error == asio::error::try_again) {
        // The wait counts against the limit from here: every further byte within it.
        if (!WaitReadable(LimitMs)) return false;
        continue;
      }
      if (Error || Got == 0) return false;
      if (Direct) {
        Read = Got;
      } else {
        Read = std::min(Count, Got);
        std::copy_n(FAhead.data(), Read, Dest);
        FAheadAt = Read;
      }
      return true;
    }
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

  // Writes the whole frame: what the socket takes at once, and the rest as the client takes it,
  // within WriteLimitMs.
  bool Write(const AnsiString& Frame) {
    if (FStopping) return false;
    asio::error_code Error;
    std::string_view Left = Frame.View();
    const std::size_t Now = FSocket.write_some(asio::buffer(Left.data(), Left.size()), Error);
    if (Error && Error != asio::error::would_block && Error != asio::error::try_again) return false;
    Left.remove_prefix(Error ? 0 : Now);
    FReplied = true;
    if (Left.empty()) return true;
    bool Done = false;
    Error = asio::error_code();
    asio::async_write(FSocket, asio::buffer(Left.data(), Left.size()),
                      [&](const asio::error_code& E, std::size_t) {
                        Error = E;
                        Done = true;
                      });
    RunUntilDone(Done, WriteLimitMs);
    return Done && !Error;
  }

  THost& FHost;
  TTcpFront& FFront;
  std::chrono::steady_clock::time_point FHandshakeDeadline;
  asio::io_context FIo;
  tcp::socket FSocket{FIo};
  asio::steady_timer FTimer{FIo};
  TPeer FPeer;
  std::unique_ptr<TSession> FSession;
  std::atomic<bool> FStopping{false};
  std::atomic<bool> FFinished{false};
  std::thread FThread;
  // Bytes read ahead of the frame being read: FAhead from FAheadAt to FAheadEnd.
  std::vector<char> FAhead;
  std::size_t FAheadAt = 0;
  std::size_t FAheadEnd = 0;
  // A reply went out since the last read of the socket.
  bool FReplied = false;
};

TTcpFront::TTcpFront(THost& Host, const std::string& Address, int Port)
    : FHost(Host), FListener(std::make_unique<TListener>()) {
  FPort = Listen(FListener->Acceptor, Address, Port);
}

TTcpFront::~TTcpFront() { Stop(); }

void TTcpFront::Start() {
  AcceptNext();
  FAcceptThread = std::thread([this] { FListener->Io.run(); });
}

void TTcpFront::AcceptNext() {
  auto Connection = std::make_shared<TConnection>(FHost, *this);
  FListener->Acceptor.async_accept(Connection->Socket(),
                                   [this, Connection](const asio::error_code& Error) {
                                     if (Error || FStopping) return;
                                     Accepted(Connection);
                                     AcceptNext();
                                   });
}

void TTcpFront::Accepted(std::shared_ptr<TConnection> Connection) {
  ReapFinished();
  asio::error_code Ignored;
  if (!Connection->FindPeer()) {
    Connection->Socket().close(Ignored);
    return;
  }
  // The frames of a chunked reply go out one after another: none may wait for the client's
  // acknowledgement of the one before.
  Connection->Socket().set_option(tcp::no_delay(true), Ignored);
  const THostOptions& Options = FHost.Setup().Options;
  const std::string& Address = Connection->Peer().Address;
  const std::lock_guard<std::mutex> Hold(FMutex);
  std::string Full;
  if (FUnadmitted >= Options.MaxUnadmitted)
    Full = std::to_string(FUnadmitted) + " connections without a handshake already";
  else if (FUnadmittedFrom[Address] >= Options.MaxUnadmittedPerAddress)
    Full = std::to_string(FUnadmittedFrom[Address]) +
           " connections without a handshake from its address already";
  if (!Full.empty()) {
    if (FUnadmittedFrom[Address] == 0) FUnadmittedFrom.erase(Address);
    FHost.Log().PeerLine("refused connections",
                         "closed a connection of " + Connection->Peer().Text() + ": " + Full);
    Connection->Socket().close(Ignored);
    return;
  }
  ++FUnadmitted;
  ++FUnadmittedFrom[Address];
  FConnections.push_back(Connection);
  Connection->Start();
}

void TTcpFront::Admit(TConnection& Connection) {
  const std::lock_guard<std::mutex> Hold(FMutex);
  Unadmitted(Connection);
}

void TTcpFront::Left(TConnection& Connection) {
  const std::lock_guard<std::mutex> Hold(FMutex);
  Unadmitted(Connection);
}

void TTcpFront::Unadmitted(TConnection& Connection) {
  if (!Connection.Unadmitted) return;
  Connection.Unadmitted = false;
  --FUnadmitted;
  const auto From = FUnadmittedFrom.find(Connection.Peer().Address);
  if (From != FUnadmittedFrom.end() && --From->second == 0) FUnadmittedFrom.erase(From);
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
