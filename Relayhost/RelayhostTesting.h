#pragma once
// The tests' own client of the server, written from the wire format alone and sharing no code
// with the protocol library, so that it cross-checks the bytes the server sends: frames, the
// handshake's start-key XOR, the session-key XOR and the reassembly of "Ptd" chunks.
//
//   frame:  "<"  N (u32 LE)  code (3 bytes)  body (N bytes, XOR session key unless Sct/Err)  ">"
//   chunk body:  number (u32 LE, last + 0xF0000000)  D (u32 LE)  D data bytes; the data of all
//                chunks together is the plain frame of the reply.
//
// Every wait is bounded; a client that gets nothing in time reports it instead of hanging.
//
// Over the HTTP gateway the same frames travel as POST bodies, coded here by hand as well:
//
//   body:    "<HTTP><BODY>" Base64(masked) "</BODY></HTTP>", Base64 lines of 76 joined by CR LF
//   masked:  ("%12d" reference id + "*" + frame) XOR 1B A9 C7 5E repeated
//   "Sct" reply body: 8-byte session value (LE double), then the handshake reply

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <asio.hpp>
#include <httplib.h>

namespace RelayhostTesting {

inline std::string Le32(std::uint32_t V) {
  std::string S(4, '\0');
  for (int I = 0; I < 4; ++I) S[static_cast<std::size_t>(I)] = static_cast<char>(V >> (8 * I));
  return S;
}

inline std::uint32_t Le32At(const std::string& S, std::size_t At) {
  std::uint32_t V = 0;
  for (int I = 3; I >= 0; --I)
    V = V << 8 | static_cast<unsigned char>(S[At + static_cast<std::size_t>(I)]);
  return V;
}

inline std::string Xor(std::string Data, const std::string& Key) {
  if (Key.empty()) return Data;
  for (std::size_t I = 0; I < Data.size(); ++I)
    Data[I] = static_cast<char>(Data[I] ^ Key[I % Key.size()]);
  return Data;
}

inline std::string StartKeyBytes(double Key) {
  const std::uint64_t Bits = std::bit_cast<std::uint64_t>(Key);
  std::string S(8, '\0');
  for (int I = 0; I < 8; ++I) S[static_cast<std::size_t>(I)] = static_cast<char>(Bits >> (8 * I));
  return S;
}

// The key every client knows, for replies to handshakes whose start key was not found.
inline const double NonAuthKey = 1.6180339887498949;

// A start key no other test process uses: a date of this century plus a random fraction.
inline double FreshStartKey() {
  std::random_device Source;
  return 46000.0 + std::uniform_real_distribution<double>(0.0, 1000.0)(Source);
}

inline std::string Frame(const std::string& Code, const std::string& Body,
                         const std::string& SessionKey = "") {
  const bool Plain = Code == "Sct" || Code == "Err";
  return "<" + Le32(static_cast<std::uint32_t>(Body.size())) + Code +
         (Plain ? Body : Xor(Body, SessionKey)) + ">";
}

inline std::string HandshakeData(const std::string& Personality, const std::string& DbFile) {
  const std::string Marker =
      Personality.size() >= 8 ? "Pr^~}" + Personality + "e~}^" : "Pr^~}NO PERSONALITYe~}^";
  return Marker + "fn^~}" + DbFile + "e~}^";
}

struct TFrame {
  std::string Code;
  std::string Body;  // as it came on the wire
};

class TWireClient {
 public:
  static constexpr int Wait = 10000;

  // From: the loopback address the connection comes from (any of 127.0.0.0/8), so that a test
  // can play several peers; empty: the system's choice. ReceiveBuffer: the bytes the
  // connection holds for the client before the server must wait (0: the system's choice).
  explicit TWireClient(int Port, const std::string& From = "", int ReceiveBuffer = 0) {
    asio::error_code Error;
    if (!From.empty() || ReceiveBuffer > 0) FSocket.open(asio::ip::tcp::v4());
    if (ReceiveBuffer > 0)
      FSocket.set_option(asio::socket_base::receive_buffer_size(ReceiveBuffer), Error);
    if (!From.empty()) {
      FSocket.bind(asio::ip::tcp::endpoint(asio::ip::make_address_v4(From), 0), Error);
      if (Error) throw std::runtime_error("bind: " + Error.message());
    }
    FSocket.connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"),
                                            static_cast<unsigned short>(Port)),
                    Error);
    if (Error) throw std::runtime_error("connect: " + Error.message());
  }

  void Send(const std::string& Bytes) {
    asio::error_code Error;
    asio::write(FSocket, asio::buffer(Bytes), Error);
    if (Error) throw std::runtime_error("send: " + Error.message());
  }

  // Exactly Count bytes; false when the connection ends or nothing comes within TimeoutMs.
  bool ReadExact(std::string& Into, std::size_t Count, int TimeoutMs = Wait) {
    Into.assign(Count, '\0');
    bool Done = false;
    asio::error_code Error;
    asio::async_read(FSocket, asio::buffer(Into), [&](const asio::error_code& E, std::size_t) {
      Error = E;
      Done = true;
    });
    return RunRead(Done, TimeoutMs) && !Error;
  }

  // True when the server closes the connection (within TimeoutMs) without sending anything.
  bool ClosedByServer(int TimeoutMs = Wait) {
    std::string Byte;
    bool Done = false;
    asio::error_code Error;
    std::size_t Got = 0;
    Byte.resize(1);
    FSocket.async_read_some(asio::buffer(Byte), [&](const asio::error_code& E, std::size_t N) {
      Error = E;
      Got = N;
      Done = true;
    });
    return RunRead(Done, TimeoutMs) && Got == 0 &&
           (Error == asio::error::eof || Error == asio::error::connection_reset);
  }

  TFrame ReadFrame() {
    std::string Head;
    if (!ReadExact(Head, 8)) throw std::runtime_error("no frame head");
    if (Head[0] != '<') throw std::runtime_error("frame without '<'");
    const std::uint32_t N = Le32At(Head, 1);
    std::string Rest;
    if (!ReadExact(Rest, std::size_t{N} + 1)) throw std::runtime_error("frame cut short");
    if (Rest.back() != '>') throw std::runtime_error("frame without '>'");
    Rest.pop_back();
    return TFrame{Head.substr(5, 3), Rest};
  }

  // The handshake: sends the request for a start key, answers the reply body unscrambled with
  // that key (or, when that does not read as an answer, with the key every client knows), and
  // keeps the session key it carries.
  std::string Handshake(const std::string& Personality, const std::string& DbFile,
                        double StartKey) {
    Send(HandshakeRequest(Personality, DbFile, StartKey));
    const TFrame Reply = ReadFrame();
    if (Reply.Code != "Sct") throw std::runtime_error("handshake answered " + Reply.Code);
    // A refusal may come scrambled with the key every client knows. Unscrambled with the wrong
    // key the first byte alone is 'D', 'E' or 'U' about once in 85 tries, so the whole reply
    // must have its form: "U", or D/E, S/F and the session key in capitals.
    std::string Body = Xor(Reply.Body, StartKeyBytes(StartKey));
    if (!IsHandshakeReply(Body)) Body = Xor(Reply.Body, StartKeyBytes(NonAuthKey));
    SessionKey = Body.size() > 2 && Body[0] != 'U' ? Body.substr(2) : "";
    return Body;
  }

  static bool IsHandshakeReply(const std::string& Body) {
    if (Body == "U") return true;
    if (Body.size() < 3 || (Body[0] != 'D' && Body[0] != 'E') || (Body[1] != 'S' && Body[1] != 'F'))
      return false;
    return Body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2) == std::string::npos;
  }

  static std::string HandshakeRequest(const std::string& Personality, const std::string& DbFile,
                                      double StartKey) {
    return Frame("Sct", Xor(HandshakeData(Personality, DbFile), StartKeyBytes(StartKey)));
  }

  // Sends one request and reads its reply, unscrambled, "Ptd" chunks put together: the reply's
  // code and body. ChunkSizes gets the D of every chunk frame that came (none for a whole
  // reply).
  TFrame Request(const std::string& Code, const std::string& Body,
                 std::vector<std::uint32_t>* ChunkSizes = nullptr) {
    Send(Frame(Code, Body, SessionKey));
    TFrame Reply = ReadFrame();
    if (ChunkSizes) ChunkSizes->clear();
    if (Reply.Code == "Ptd") {
      std::string Whole;
      for (std::uint32_t Expected = 0;; ++Expected) {
        const std::string Chunk = Xor(Reply.Body, SessionKey);
        const std::uint32_t Number = Le32At(Chunk, 0);
        const std::uint32_t D = Le32At(Chunk, 4);
        if (Chunk.size() != D + 8) throw std::runtime_error("chunk size");
        if (ChunkSizes) ChunkSizes->push_back(D);
        if ((Number & 0x0FFFFFFF) != Expected) throw std::runtime_error("chunk order");
        Whole += Chunk.substr(8);
        if (Number >= 0xF0000000) break;
        Reply = ReadFrame();
        if (Reply.Code != "Ptd") throw std::runtime_error("chunk run broken by " + Reply.Code);
      }
      if (Whole.size() < 9 || Whole[0] != '<' || Whole.back() != '>')
        throw std::runtime_error("chunks are no frame");
      if (Le32At(Whole, 1) != Whole.size() - 9) throw std::runtime_error("chunked frame length");
      return TFrame{Whole.substr(5, 3), Whole.substr(8, Whole.size() - 9)};  // plain already
    }
    if (Reply.Code != "Err") Reply.Body = Xor(Reply.Body, SessionKey);
    return Reply;
  }

  std::string SessionKey;

 private:
  // Runs the read started on the socket until it completes (Done) or TimeoutMs pass; a read
  // still pending then is cancelled and run to its end. True when it completed in time.
  bool RunRead(const bool& Done, int TimeoutMs) {
    FIo.restart();
    FIo.run_for(std::chrono::milliseconds(TimeoutMs));
    if (Done) return true;
    FSocket.cancel();
    FIo.restart();
    FIo.run();
    return false;
  }

  asio::io_context FIo;
  asio::ip::tcp::socket FSocket{FIo};
};

// ---- The HTTP gateway's body form ------------------------------------------------------------

inline const std::string HttpMaskBytes = "\x1B\xA9\xC7\x5E";

inline std::string Base64Lines(const std::string& Bytes) {
  static const char* const Alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string Text;
  for (std::size_t I = 0; I < Bytes.size(); I += 3) {
    if (I > 0 && I % 57 == 0) Text += "\r\n";
    std::uint32_t V = static_cast<unsigned char>(Bytes[I]) << 16;
    if (I + 1 < Bytes.size()) V |= static_cast<unsigned char>(Bytes[I + 1]) << 8;
    if (I + 2 < Bytes.size()) V |= static_cast<unsigned char>(Bytes[I + 2]);
    Text += Alphabet[V >> 18 & 63];
    Text += Alphabet[V >> 12 & 63];
    Text += I + 1 < Bytes.size() ? Alphabet[V >> 6 & 63] : '=';
    Text += I + 2 < Bytes.size() ? Alphabet[V & 63] : '=';
  }
  return Text;
}

inline std::string FromBase64Lines(const std::string& Text) {
  std::string Bytes;
  std::uint32_t V = 0;
  int Bits = 0;
  for (const char C : Text) {
    int Value = -1;
    if (C >= 'A' && C <= 'Z') Value = C - 'A';
    if (C >= 'a' && C <= 'z') Value = C - 'a' + 26;
    if (C >= '0' && C <= '9') Value = C - '0' + 52;
    if (C == '+') Value = 62;
    if (C == '/') Value = 63;
    if (Value < 0) continue;  // line ends and padding
    V = V << 6 | static_cast<std::uint32_t>(Value);
    Bits += 6;
    if (Bits >= 8) {
      Bits -= 8;
      Bytes += static_cast<char>(V >> Bits & 0xFF);
    }
  }
  return Bytes;
}

inline std::string HttpBody(const std::string& Frame, int RefId) {
  char Id[16];
  std::snprintf(Id, sizeof Id, "%12d", RefId);
  return "<HTTP><BODY>" + Base64Lines(Xor(std::string(Id) + "*" + Frame, HttpMaskBytes)) +
         "</BODY></HTTP>";
}

// The frame of a body, and its reference id; throws when the body has not the form.
inline std::string FrameOfHttpBody(const std::string& Body, int& RefId) {
  const std::size_t Start = Body.find("<HTTP><BODY>");
  const std::size_t End = Body.find("</BODY></HTTP>");
  if (Start != 0 || End == std::string::npos) throw std::runtime_error("no body markers");
  const std::string Bytes = Xor(FromBase64Lines(Body.substr(12, End - 12)), HttpMaskBytes);
  if (Bytes.size() < 13 || Bytes[12] != '*') throw std::runtime_error("no reference id");
  RefId = std::stoi(Bytes.substr(0, 12));
  return Bytes.substr(13);
}

inline TFrame SplitFrame(const std::string& Frame) {
  if (Frame.size() < 9 || Frame[0] != '<' || Frame.back() != '>' ||
      Le32At(Frame, 1) != Frame.size() - 9)
    throw std::runtime_error("not a whole frame");
  return TFrame{Frame.substr(5, 3), Frame.substr(8, Frame.size() - 9)};
}

// An HTTP answer as read from a connection: its head (status line and header lines, up to the
// empty line) and the body its Content-Length names.
struct THttpAnswer {
  std::string Head;  // empty when no whole head came
  std::string Body;
  // The value of header Name as it stands (the name as the server writes it); empty when none.
  std::string Header(const std::string& Name) const {
    const std::size_t At = Head.find("\r\n" + Name + ": ");
    if (At == std::string::npos) return "";
    const std::size_t From = At + Name.size() + 4;
    return Head.substr(From, Head.find("\r\n", From) - From);
  }
  std::string Status() const { return Head.size() >= 12 ? Head.substr(9, 3) : ""; }
};

// The answer Client reads next, each byte within TimeoutMs.
inline THttpAnswer ReadHttpAnswer(TWireClient& Client, int TimeoutMs = TWireClient::Wait) {
  THttpAnswer Answer;
  std::string Byte;
  while (Answer.Head.size() < 8192 && !Answer.Head.ends_with("\r\n\r\n")) {
    if (!Client.ReadExact(Byte, 1, TimeoutMs)) return {};
    Answer.Head += Byte;
  }
  const std::string Length = Answer.Header("Content-Length");
  if (!Length.empty() && !Client.ReadExact(Answer.Body, std::stoul(Length), TimeoutMs))
    Answer.Body = "(cut short)";
  return Answer;
}

// A client of the gateway: one POST per frame, the reference id of its session sent back.
class THttpWireClient {
 public:
  THttpWireClient(int Port, std::string Path = "/cgi-bin/Relaygate.exe")
      : FClient("127.0.0.1", Port), FPath(std::move(Path)) {
    FClient.set_connection_timeout(10);
    FClient.set_read_timeout(30);
  }

  // Posts Body; the reply's status and body.
  std::pair<int, std::string> Post(const std::string& Body) {
    const httplib::Result Reply = FClient.Post(FPath, Body, "text/plain");
    if (!Reply) throw std::runtime_error("POST failed: " + httplib::to_string(Reply.error()));
    return {Reply->status, Reply->body};
  }

  // Posts one frame with RefId; the reply frame (not unscrambled) and the reply's id.
  TFrame PostFrame(const std::string& Frame, int Id, int& ReplyId) {
    const auto [Status, Body] = Post(HttpBody(Frame, Id));
    if (Status != 200) throw std::runtime_error("status " + std::to_string(Status));
    return SplitFrame(FrameOfHttpBody(Body, ReplyId));
  }

  // The handshake: the answer unscrambled; keeps the session key, value and reference id.
  std::string Handshake(const std::string& Personality, const std::string& DbFile,
                        double StartKey) {
    int ReplyId = 0;
    const TFrame Reply =
        PostFrame(TWireClient::HandshakeRequest(Personality, DbFile, StartKey), RefId, ReplyId);
    if (Reply.Code != "Sct" || Reply.Body.size() < 8)
      throw std::runtime_error("handshake answered " + Reply.Code);
    std::uint64_t Bits = 0;
    for (int I = 7; I >= 0; --I) Bits = Bits << 8 | static_cast<unsigned char>(Reply.Body[I]);
    SessionValue = std::bit_cast<double>(Bits);
    RefId = ReplyId;
    const std::string Scrambled = Reply.Body.substr(8);
    std::string Answer = Xor(Scrambled, StartKeyBytes(StartKey));
    if (!TWireClient::IsHandshakeReply(Answer)) Answer = Xor(Scrambled, StartKeyBytes(NonAuthKey));
    SessionKey = Answer.size() > 2 && Answer[0] != 'U' ? Answer.substr(2) : "";
    return Answer;
  }

  // One request of the session: the reply's code and body, unscrambled.
  TFrame Request(const std::string& Code, const std::string& Body) {
    int ReplyId = 0;
    TFrame Reply = PostFrame(Frame(Code, Body, SessionKey), RefId, ReplyId);
    if (Reply.Code != "Err") Reply.Body = Xor(Reply.Body, SessionKey);
    return Reply;
  }

  std::string SessionKey;
  double SessionValue = 0;
  int RefId = 0;

 private:
  httplib::Client FClient;
  std::string FPath;
};

}  // namespace RelayhostTesting
