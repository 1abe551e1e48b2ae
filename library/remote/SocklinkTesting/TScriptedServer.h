#pragma once
// A scripted loopback server for the tests of the TCP transport: it listens on 127.0.0.1 on an
// ephemeral port, reads whole frames, records what it received (bodies unscrambled) and answers
// each received frame with the next step of its script. The connection handshake is answered
// with the server side of the handshake (TRemoteDb::RecoverStartupKey), so the test's access
// rights file (AccessRightsTesting.h) must be in place before the client connects.
//
// One connection is served at a time, in the order the client makes them; a connection ends
// when the client closes it, on a Drop step, or when the script is used up. The server runs on
// a thread of its own and stops when the object goes; every wait of it is bounded.
// Session keys are "SESSIONKEY" + the number of the handshake (1, 2, ...), so a reconnect gets a
// key different from the one before.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Bytewell/AnsiString.h"

namespace SocklinkTesting {

using Bytewell::AnsiString;

struct TStep {
  enum TKind { Handshake, HandshakeReply, Reply, Chunked, Raw, Drop };
  TKind Kind = Drop;
  AnsiString Text;    // Reply, Chunked: the reply text (code first); HandshakeReply: the plain body
  std::string Bytes;  // Raw: the bytes sent as they are
  bool HangupAfter = false;  // Raw: the connection is closed once they are sent

  // The real handshake: "D" + "S" + a new session key, or "U" when refused.
  static TStep AnswerHandshake() { return {Handshake, {}, {}, false}; }
  // A handshake reply of the given plain body, scrambled as a server scrambles it.
  static TStep HandshakeAnswer(AnsiString Body) { return {HandshakeReply, Body, {}, false}; }
  // The reply text packed with the session key.
  static TStep Answer(AnsiString ReplyText) { return {Reply, ReplyText, {}, false}; }
  // The reply text cut into "Ptd" chunks, each packed with the session key.
  static TStep AnswerInChunks(AnsiString ReplyText) { return {Chunked, ReplyText, {}, false}; }
  // Bytes sent as they are.
  static TStep Send(std::string RawBytes) { return {Raw, {}, std::move(RawBytes), false}; }
  // Bytes sent as they are, then the connection closed.
  static TStep SendThenHangup(std::string RawBytes) { return {Raw, {}, std::move(RawBytes), true}; }
  // Closes the connection without an answer.
  static TStep Hangup() { return {Drop, {}, {}, false}; }
};

struct TReceivedFrame {
  int Connection = 0;  // 1 for the first connection accepted
  AnsiString Code;
  AnsiString Body;  // unscrambled; a handshake's body as it came
};

class TScriptedServer {
 public:
  explicit TScriptedServer(std::vector<TStep> Script);
  ~TScriptedServer();
  TScriptedServer(const TScriptedServer&) = delete;
  TScriptedServer& operator=(const TScriptedServer&) = delete;

  int Port() const { return FPort; }
  std::vector<TReceivedFrame> Received() const;
  // The session keys handed out, in order.
  std::vector<AnsiString> SessionKeys() const;
  int Connections() const;

 private:
  struct TState;
  void Run();

  std::unique_ptr<TState> FState;
  int FPort = 0;
  std::thread FThread;
};

// A port on 127.0.0.1 that nobody listens on (bound once, then let go).
int ClosedPort();

}  // namespace SocklinkTesting
