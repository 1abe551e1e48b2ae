#pragma once
// THttpRequestReader: reads one HTTP/1.1 request from the bytes a connection delivers, in
// whatever pieces they come, never holding more than the limits allow:
//
//   head   the request line and header lines, at most MaxHeadBytes together, ended by an empty
//          line (CR LF or LF line ends). Read: the method, the target, the version and the
//          headers the gateway acts on (Host, Content-Length, Transfer-Encoding,
//          Content-Encoding, Expect, Connection). An HTTP/1.1 request names one host, any
//          request at most one; a NUL or a CR other than a line end's is refused in every line.
//   body   exactly Content-Length bytes, or the chunks of "Transfer-Encoding: chunked" (hex
//          size, extensions ignored, the trailer lines read and dropped, at most MaxHeadBytes
//          of them together), or nothing. A chunk's size line or a trailer line with a NUL or
//          a bare CR is refused.
//
// Every answer depends on the bytes alone, never on the pieces they came in.
//
// The body limit holds for every body: a Content-Length above it is refused as soon as the head
// is read, and a chunk is refused when its size line announces more than the limit leaves,
// before any of its bytes is taken. Before the body grows, the reader asks Grow (when set)
// whether it may hold the new total; a refusal ends the request with status 503.
//
// A request the reader cannot take ends with Failed and Status set: 400 (malformed), 413 (body
// too large), 415 (encoded body), 431 (head or trailer too large), 501 (a method HTTP does not
// name, or a transfer coding other than chunked), 503 (Grow refused), 505 (not HTTP/1.x).
//
// A value object for one thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Relayhost {

class THttpRequestReader {
 public:
  static constexpr std::size_t MaxHeadBytes = 8 * 1024;
  enum class TState { Head, Body, Done, Failed };

  struct THead {
    std::string Method;
    std::string Target;
    std::string Version;  // "HTTP/1.1", "HTTP/1.0"
    std::uint64_t ContentLength = 0;
    bool Chunked = false;
    bool ExpectsContinue = false;
    // HTTP/1.1 without "Connection: close", or 1.0 with keep-alive and no transfer coding.
    bool KeepAlive = true;
  };

  // Grow(Total): may the body grow to Total bytes?
  using TGrow = std::function<bool(std::size_t Total)>;
  THttpRequestReader(std::size_t MaxBody, TGrow Grow = {});

  // Takes bytes of Data until the head ends (state Body or Done: the head is read, and the
  // caller may refuse the request before its body comes), the body ends (Done) or the request
  // fails; returns how many it took. Bytes after the request belong to the next one.
  std::size_t Feed(std::string_view Data);

  // Once the head is read: asks Grow for the whole announced length, so that a request can be
  // refused (503) before its body comes, or told to send it ("100 Continue"). False when the
  // request failed. Feed asks by itself when the caller does not.
  bool ReserveBody();

  TState State() const { return FState; }
  int Status() const { return FStatus; }
  const THead& Head() const { return FHead; }
  // The body read so far; whole when Done.
  std::string& Body() { return FBody; }
  // True once any byte of the request has come.
  bool Started() const { return FStarted; }

 private:
  enum class TChunkPart { Size, Data, DataEnd, Trailer };
  std::size_t FeedHead(std::string_view Data);
  std::size_t FeedChunked(std::string_view Data);
  bool TakeLine(std::string_view Data, std::size_t& Used, std::size_t MaxLine, std::string& Line,
                bool& Complete);
  bool ParseHead();
  bool Admit(std::size_t More);
  void Fail(int Status);

  std::size_t FMaxBody;
  TGrow FGrow;
  TState FState = TState::Head;
  int FStatus = 0;
  bool FStarted = false;
  THead FHead;
  std::string FHeadText;
  std::string FBody;
  std::uint64_t FLeft = 0;  // body bytes still to come (length) or of this chunk
  TChunkPart FChunkPart = TChunkPart::Size;
  std::string FLine;
  std::size_t FTrailerBytes = 0;
  bool FReserved = false;
};

}  // namespace Relayhost
