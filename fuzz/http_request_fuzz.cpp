// Fuzz target for the gateway's reader of HTTP requests. Each input is what one connection
// sends: requests one after another, as a peer may pipeline them. It is read three ways, as TCP
// may cut it: whole, a byte at a time, and in pieces whose sizes the input's own bytes choose.
// The reader must come to the same end every way (the same requests, heads, bodies and the
// same refusal), hold no body past its cap or past what its budget allowed, and take every
// byte only once. Anything else (a difference, a crash, undefined behaviour) is a finding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Relayhost/HttpRequestReader.h"

namespace {

using Relayhost::THttpRequestReader;
using TState = THttpRequestReader::TState;

// Small limits, so that inputs of a few KiB reach the caps.
constexpr std::size_t MaxBody = 2048;
constexpr std::size_t Budget = 1024;  // what Grow allows, for the refusal of a body too large
constexpr int MostRequests = 16;

// Ends the run as a finding when Condition fails.
void Require(bool Condition) {
  if (!Condition) std::abort();
}

// What a reader made of one request.
struct TRequest {
  TState State;
  int Status;
  std::string Method, Target, Version, Body;
  std::uint64_t ContentLength;
  bool Chunked, ExpectsContinue, KeepAlive;
  std::size_t Taken;  // of a request read to its end
  bool operator==(const TRequest&) const = default;
};

// Reads Bytes in pieces of the sizes Piece gives (each call: the next piece's size, at least 1),
// request after request, as a connection does: what each request came to.
template <typename TPiece>
std::vector<TRequest> ReadAll(std::string_view Bytes, TPiece Piece) {
  std::vector<TRequest> Requests;
  std::size_t At = 0;
  std::string_view Pending;  // bytes read but not yet taken
  while (static_cast<int>(Requests.size()) < MostRequests) {
    THttpRequestReader Reader(MaxBody, [](std::size_t Total) { return Total <= Budget; });
    std::size_t Taken = 0;
    bool Reserved = false;
    for (;;) {
      if (Pending.empty()) {
        if (At == Bytes.size()) break;
        const std::size_t Size = std::min(Piece(), Bytes.size() - At);
        Pending = Bytes.substr(At, Size);
        At += Size;
      }
      const std::size_t Used = Reader.Feed(Pending);
      Require(Used <= Pending.size());
      Pending.remove_prefix(Used);
      Taken += Used;
      // As the connection does: once the head is read, the whole announced body is asked for.
      if (!Reserved && Reader.State() == TState::Body) {
        Reserved = true;
        Reader.ReserveBody();
      }
      if (Reader.State() == TState::Done || Reader.State() == TState::Failed) break;
      // A reader that takes nothing of what it is given waits for nothing more: none does.
      Require(Used > 0 || Pending.empty());
    }
    const THttpRequestReader::THead& Head = Reader.Head();
    Require(Reader.Body().size() <= MaxBody);
    if (Reader.State() == TState::Done) {
      Require(Reader.Body().size() <= Budget);
      if (!Head.Chunked) Require(Reader.Body().size() == Head.ContentLength);
    }
    Requests.push_back(TRequest{Reader.State(), Reader.Status(), Head.Method, Head.Target,
                                Head.Version, Reader.Body(), Head.ContentLength, Head.Chunked,
                                Head.ExpectsContinue, Head.KeepAlive,
                                Reader.State() == TState::Done ? Taken : 0});
    // What a refused request leaves, and what an unfinished one waits for, is never read.
    if (Reader.State() != TState::Done) break;
  }
  return Requests;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  const std::vector<TRequest> Whole = ReadAll(Bytes, [Size] { return Size; });
  const std::vector<TRequest> ByteByByte = ReadAll(Bytes, [] { return std::size_t{1}; });
  std::size_t Next = 0;
  const std::vector<TRequest> Cut = ReadAll(Bytes, [&Bytes, &Next] {
    // The piece sizes come from the input itself, 1 to 64 bytes.
    const std::size_t Piece =
        Bytes.empty() ? 1 : 1 + static_cast<unsigned char>(Bytes[Next++ % Bytes.size()]) % 64;
    return Piece;
  });
  Require(Whole == ByteByByte);
  Require(Whole == Cut);
  return 0;
}
