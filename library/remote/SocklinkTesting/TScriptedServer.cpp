/*
 * Plays the server side of the protocol on one background thread, for tests that need exact
 * replies. The constructor binds and listens before it starts the thread, which serves one
 * connection at a time: it reads a whole frame, records it, takes the next step of the script and
 * sends what that step says. The script runs on across connections and is not restarted for a new
 * one. Test and server thread share the script, the records and the counts under one lock, while
 * an atomic flag ends the thread's waits when the server is destroyed.
 */
#include "SocklinkTesting/TScriptedServer.h"

#include <chrono>
#include <cstdint>

#include <asio.hpp>
#include <poll.h>

#include "Cipherpad/Scrambler.h"
#include "Platform/Exception.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/Handshake.h"
#include "Wirepact/RemoteDb.h"
#include "Wirepact/TransactionChunks.h"
#include "Wirepact/TransactionFrame.h"

namespace SocklinkTesting {

namespace {

using asio::ip::tcp;

// The server looks at its stop flag this often while it waits for a client: the slice only
// bounds how long the destructor waits, it decides nothing a test checks.
constexpr int StopCheckMs = 20;

// Any poll result but a time-out ends the wait, errors included, so that the accept or read that
// follows meets them; false means stopped.
bool WaitReadable(int Handle, const std::atomic<bool>& Stop) {
  while (!Stop) {
    pollfd Poll{Handle, POLLIN, 0};
    const int Ready = ::poll(&Poll, 1, StopCheckMs);
    if (Ready != 0) return true;
  }
  return false;
}

// Reads exactly Count bytes; false at the end of the stream, on an error or when stopped.
bool ReadFull(tcp::socket& Socket, char* Dest, std::size_t Count, const std::atomic<bool>& Stop) {
  std::size_t Got = 0;
  while (Got < Count) {
    // Polls before each read because read_some blocks and would not notice the stop flag.
    if (!WaitReadable(Socket.native_handle(), Stop)) return false;
    asio::error_code Error;
    const std::size_t Read = Socket.read_some(asio::buffer(Dest + Got, Count - Got), Error);
    if (Error || Read == 0) return false;
    Got += Read;
  }
  return true;
}

void SendBytes(tcp::socket& Socket, std::string_view Bytes) {
  asio::error_code Ignored;  // a client that has gone is the test's business, not the server's
  asio::write(Socket, asio::buffer(Bytes.data(), Bytes.size()), Ignored);
}

// Works in place. With an empty key the data stays as it is, which covers frames that come before
// a handshake has set a session key.
void XorWith(AnsiString& Data, const AnsiString& Key) {
  if (Data.IsEmpty() || Key.IsEmpty()) return;
  Data.UniqueString();
  Cipherpad::encrypt(static_cast<std::size_t>(Data.GetLength()), Data.Pointer(),
                     static_cast<std::uint16_t>(Key.GetLength()), Key.Pointer());
}

}  // namespace

// Lock guards Script, Received, SessionKeys and Connections. Stop is atomic because the waits read
// it without the lock.
struct TScriptedServer::TState {
  asio::io_context Io;
  // Built on Io, so it has to be declared after it and is destroyed before it.
  tcp::acceptor Acceptor{Io};
  std::atomic<bool> Stop{false};
  mutable std::mutex Lock;
  std::deque<TStep> Script;
  std::vector<TReceivedFrame> Received;
  std::vector<AnsiString> SessionKeys;
  int Connections = 0;
};

TScriptedServer::TScriptedServer(std::vector<TStep> Script) : FState(std::make_unique<TState>()) {
  FState->Script.assign(Script.begin(), Script.end());
  // Port 0 lets the system pick a free port, read back below once the socket is bound.
  const tcp::endpoint Local(asio::ip::make_address_v4("127.0.0.1"), 0);
  FState->Acceptor.open(Local.protocol());
  FState->Acceptor.set_option(tcp::acceptor::reuse_address(true));
  FState->Acceptor.bind(Local);
  FState->Acceptor.listen();
  FPort = FState->Acceptor.local_endpoint().port();
  // Started last: the thread uses the state set up above, and a client can connect as soon as the
  // constructor returns.
  FThread = std::thread([this] { Run(); });
}

TScriptedServer::~TScriptedServer() {
  FState->Stop = true;
  // The thread works on FState, so it must have ended before the members are destroyed.
  FThread.join();
}

std::vector<TReceivedFrame> TScriptedServer::Received() const {
  // The copy is made while the lock is held, so a test may call this while the server is still
  // recording.
  std::lock_guard<std::mutex> Guard(FState->Lock);
  return FState->Received;
}

std::vector<AnsiString> TScriptedServer::SessionKeys() const {
  std::lock_guard<std::mutex> Guard(FState->Lock);
  return FState->SessionKeys;
}

int TScriptedServer::Connections() const {
  std::lock_guard<std::mutex> Guard(FState->Lock);
  return FState->Connections;
}

void TScriptedServer::Run() {
  TState& S = *FState;
  while (!S.Stop) {
    if (!WaitReadable(S.Acceptor.native_handle(), S.Stop)) return;
    asio::error_code Error;
    tcp::socket Socket(S.Io);
    S.Acceptor.accept(Socket, Error);
    if (Error) continue;
    int Connection = 0;
    {
      std::lock_guard<std::mutex> Guard(S.Lock);
      Connection = ++S.Connections;
    }
    // Belongs to one connection: a new one starts without a key until its own handshake is
    // admitted.
    AnsiString SessionKey;
    for (;;) {
      char Head[8];
      if (!ReadFull(Socket, Head, sizeof Head, S.Stop)) break;
      // The size is little-endian: bytes 03 00 00 00 give 3. The casts to uint8_t keep a byte such
      // as FF from being sign-extended into the higher bits.
      const std::uint32_t Size =
          static_cast<std::uint8_t>(Head[1]) |
          static_cast<std::uint32_t>(static_cast<std::uint8_t>(Head[2])) << 8 |
          static_cast<std::uint32_t>(static_cast<std::uint8_t>(Head[3])) << 16 |
          static_cast<std::uint32_t>(static_cast<std::uint8_t>(Head[4])) << 24;
      // Checked before the body gets room; a bad head ends the connection with nothing recorded
      // and no step used.
      if (Head[0] != '<' || Size > Sharevault::MaxTransactionBodySize) break;
      // One more than the body, for the end byte, which is read but not checked.
      std::string Rest(Size + 1, '\0');
      if (!ReadFull(Socket, Rest.data(), Rest.size(), S.Stop)) break;
      const AnsiString Code(std::string_view(Head + 5, 3));
      AnsiString Body(std::string_view(Rest.data(), Size));
      const bool Handshake = Code == Sharevault::cStartConnection();
      // Start and error frames are recorded as they came; other bodies are unscrambled first, so
      // tests see plain text.
      if (!Handshake && Code != Sharevault::cReturnError()) XorWith(Body, SessionKey);

      TStep Step;
      bool Scripted = false;
      {
        std::lock_guard<std::mutex> Guard(S.Lock);
        S.Received.push_back({Connection, Code, Body});
        if (!S.Script.empty()) {
          Step = S.Script.front();
          S.Script.pop_front();
          Scripted = true;
        }
      }
      // With the script used up, the frame is still recorded and the connection then closed
      // without a reply.
      if (!Scripted || Step.Kind == TStep::Drop) break;

      switch (Step.Kind) {
        case TStep::Handshake:
        case TStep::HandshakeReply: {
          AnsiString Data = Body;
          Platform::TDateTime Key = 0;
          AnsiString DbFileName;
          AnsiString Personality;
          bool Admitted = false;
          try {
            Admitted = Wirepact::TRemoteDb::RecoverStartupKey(Data, AnsiString(), Key, DbFileName,
                                                              Personality);
          } catch (const Platform::Exception&) {
            Admitted = false;  // a database the rights do not list: refused
          }
          AnsiString Reply = Step.Text;
          // HandshakeReply skips this block: it sends the step's own text whatever the verdict,
          // and sets no session key.
          if (Step.Kind == TStep::Handshake) {
            if (Admitted) {
              std::lock_guard<std::mutex> Guard(S.Lock);
              // Numbered across all connections: the first admitted handshake gets SESSIONKEY1,
              // the next SESSIONKEY2.
              SessionKey = AnsiString("SESSIONKEY" + std::to_string(S.SessionKeys.size() + 1));
              S.SessionKeys.push_back(SessionKey);
              Reply = AnsiString("DS") + SessionKey;
            } else {
              Reply = AnsiString("U");
            }
          }
          // Key is still 0 if the recovery raised before setting it; any key not above 4.0 gives
          // way to the fixed one.
          Wirepact::ScrambleWithStartKey(Reply, Key > 4.0 ? Key : Sharevault::NonAuthStartupKey);
          SendBytes(Socket,
                    Wirepact::PackTransaction(Sharevault::cStartConnection() + Reply, AnsiString())
                        .View());
          break;
        }
        case TStep::Reply:
          SendBytes(Socket, Wirepact::PackTransaction(Step.Text, SessionKey).View());
          break;
        case TStep::Chunked: {
          AnsiString Text = Step.Text;
          std::uint16_t Number = 0;
          // Tested at the end, so an empty text still sends one chunk; the loop relies on each
          // call taking its part off Text.
          do {
            const AnsiString Chunk = Wirepact::GenerateTransactionChunkData(Text, Number);
            SendBytes(Socket, Wirepact::PackTransaction(Chunk, SessionKey).View());
          } while (!Text.IsEmpty());
          break;
        }
        case TStep::Raw:
          // Sent without framing or scrambling, so a test can send cut-off or malformed frames.
          SendBytes(Socket, Step.Bytes);
          break;
        case TStep::Drop:
          break;
      }
      // The breaks in the switch leave only the switch, so this is reached after every kind of
      // reply.
      if (Step.HangupAfter) break;
    }
    asio::error_code Ignored;
    Socket.shutdown(tcp::socket::shutdown_both, Ignored);
    Socket.close(Ignored);
  }
}

// The acceptor closes on return, which leaves a port nobody listens on, so a connect is refused
// unless another program takes it meanwhile.
int ClosedPort() {
  asio::io_context Io;
  tcp::acceptor Acceptor(Io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
  return Acceptor.local_endpoint().port();
}

}  // namespace SocklinkTesting
