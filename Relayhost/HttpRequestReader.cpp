#include "Relayhost/HttpRequestReader.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Relayhost {

namespace {

// A chunk's size line with its extensions; longer ones are no client's.
constexpr std::size_t MaxChunkLine = 1024;

std::string Lower(std::string_view Text) {
  std::string Result(Text);
  for (char& C : Result) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Result;
}

std::string_view Trim(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  return Text;
}

// The comma-separated tokens of a header value, lower case.
bool HasToken(std::string_view Value, std::string_view Token) {
  const std::string Text = Lower(Value);
  std::size_t Start = 0;
  while (Start <= Text.size()) {
    const std::size_t Comma = std::min(Text.find(',', Start), Text.size());
    if (Trim(std::string_view(Text).substr(Start, Comma - Start)) == Token) return true;
    Start = Comma + 1;
  }
  return false;
}

// A line of a head, a chunk's size or a trailer, its line end taken off: a NUL or a CR left in
// it is refused, as bytes that other readers of the same request may take differently.
bool IsCleanLine(std::string_view Line) {
  return Line.find_first_of(std::string_view("\0\r", 2)) == std::string_view::npos;
}

// A token (a method's name, for one): letters, digits and !#$%&'*+-.^_`|~.
bool IsToken(std::string_view Text) {
  if (Text.empty()) return false;
  for (const char C : Text)
    if (!std::isalnum(static_cast<unsigned char>(C)) &&
        std::string_view("!#$%&'*+-.^_`|~").find(C) == std::string_view::npos)
      return false;
  return true;
}

// The methods of HTTP; any other is one the server does not know (501).
bool IsKnownMethod(std::string_view Method) {
  for (const std::string_view Known :
       {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"})
    if (Method == Known) return true;
  return false;
}

// Decimal digits only, no overflow.
bool ParseLength(std::string_view Text, std::uint64_t& Value) {
  if (Text.empty() || Text.size() > 19) return false;
  Value = 0;
  for (const char C : Text) {
    if (C < '0' || C > '9') return false;
    Value = Value * 10 + static_cast<std::uint64_t>(C - '0');
  }
  return true;
}

}  // namespace

THttpRequestReader::THttpRequestReader(std::size_t MaxBody, TGrow Grow)
    : FMaxBody(MaxBody), FGrow(std::move(Grow)) {}

void THttpRequestReader::Fail(int Status) {
  FState = TState::Failed;
  FStatus = Status;
}

std::size_t THttpRequestReader::Feed(std::string_view Data) {
  if (!Data.empty()) FStarted = true;
  switch (FState) {
    case TState::Head:
      return FeedHead(Data);
    case TState::Body:
      break;
    case TState::Done:
    case TState::Failed:
      return 0;
  }
  if (FHead.Chunked) return FeedChunked(Data);
  if (!ReserveBody()) return 0;
  const std::size_t Take = static_cast<std::size_t>(std::min<std::uint64_t>(FLeft, Data.size()));
  FBody.append(Data.substr(0, Take));
  FLeft -= Take;
  if (FLeft == 0) FState = TState::Done;
  return Take;
}

bool THttpRequestReader::ReserveBody() {
  if (FState == TState::Failed) return false;
  if (FState != TState::Body || FHead.Chunked || FReserved) return true;
  FReserved = true;
  if (!Admit(static_cast<std::size_t>(FHead.ContentLength))) return false;
  // Room is taken, not touched: pages the peer never fills cost no memory.
  FBody.reserve(static_cast<std::size_t>(FHead.ContentLength));
  return true;
}

bool THttpRequestReader::Admit(std::size_t Total) {
  if (Total > FMaxBody) {
    Fail(413);
    return false;
  }
  if (FGrow && !FGrow(Total)) {
    Fail(503);
    return false;
  }
  return true;
}

std::size_t THttpRequestReader::FeedHead(std::string_view Data) {
  // Blank lines before a request line are tolerated, as HTTP asks.
  std::size_t Used = 0;
  while (FHeadText.empty() && Used < Data.size() && (Data[Used] == '\r' || Data[Used] == '\n'))
    ++Used;
  const std::size_t Before = FHeadText.size();
  const std::size_t From = Before >= 3 ? Before - 3 : 0;
  const std::size_t Appended = std::min(MaxHeadBytes - Before, Data.size() - Used);
  FHeadText.append(Data.substr(Used, Appended));
  std::size_t End = std::string::npos;
  std::size_t EndLength = 0;
  for (std::size_t I = From; I < FHeadText.size(); ++I) {
    if (FHeadText[I] != '\n') continue;
    if (I >= 1 && FHeadText[I - 1] == '\n') {
      End = I - 1;
      EndLength = 2;
      break;
    }
    if (I >= 2 && FHeadText[I - 1] == '\r' && FHeadText[I - 2] == '\n') {
      End = I - 2;
      EndLength = 3;
      break;
    }
  }
  if (End == std::string::npos) {
    if (FHeadText.size() >= MaxHeadBytes) Fail(431);
    return Used + Appended;
  }
  // What follows the empty line is the body's, or the next request's: left unused.
  const std::size_t Taken = Used + (End + EndLength - Before);
  FHeadText.resize(End);
  if (!ParseHead()) return Taken;
  if (FHead.Chunked || FHead.ContentLength > 0) {
    FState = TState::Body;
    FLeft = FHead.ContentLength;
    if (FHead.ContentLength > FMaxBody) Fail(413);
  } else {
    FState = TState::Done;
  }
  return Taken;
}

bool THttpRequestReader::ParseHead() {
  std::vector<std::string_view> Lines;
  std::string_view Text = FHeadText;
  while (!Text.empty()) {
    const std::size_t Nl = Text.find('\n');
    std::string_view Line = Text.substr(0, Nl);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    if (!IsCleanLine(Line)) {
      Fail(400);
      return false;
    }
    Lines.push_back(Line);
    Text = Nl == std::string_view::npos ? std::string_view() : Text.substr(Nl + 1);
  }
  if (Lines.empty()) {
    Fail(400);
    return false;
  }
  const std::string_view First = Lines.front();
  const std::size_t Space1 = First.find(' ');
  const std::size_t Space2 =
      Space1 == std::string_view::npos ? Space1 : First.find(' ', Space1 + 1);
  if (Space1 == 0 || Space2 == std::string_view::npos || Space2 == Space1 + 1 ||
      First.find(' ', Space2 + 1) != std::string_view::npos) {
    Fail(400);
    return false;
  }
  FHead.Method = std::string(First.substr(0, Space1));
  FHead.Target = std::string(First.substr(Space1 + 1, Space2 - Space1 - 1));
  FHead.Version = std::string(First.substr(Space2 + 1));
  if (!IsToken(FHead.Method)) {
    Fail(400);
    return false;
  }
  if (FHead.Version != "HTTP/1.1" && FHead.Version != "HTTP/1.0") {
    Fail(FHead.Version.rfind("HTTP/", 0) == 0 ? 505 : 400);
    return false;
  }
  const bool Http10 = FHead.Version == "HTTP/1.0";
  int Hosts = 0;
  bool HasLength = false;
  bool HasCoding = false;
  bool KeepAliveAsked = false;
  bool CloseAsked = false;
  for (std::size_t I = 1; I < Lines.size(); ++I) {
    const std::string_view Line = Lines[I];
    const std::size_t Colon = Line.find(':');
    // A line folded onto the one before, or without a name, is not taken.
    if (Colon == std::string_view::npos || Colon == 0 || Line.front() == ' ' ||
        Line.front() == '\t' || Line.substr(0, Colon).find_first_of(" \t") != std::string::npos) {
      Fail(400);
      return false;
    }
    const std::string Name = Lower(Line.substr(0, Colon));
    const std::string_view Value = Trim(Line.substr(Colon + 1));
    if (Name == "content-length") {
      std::uint64_t Length = 0;
      if (!ParseLength(Value, Length) || (HasLength && Length != FHead.ContentLength)) {
        Fail(400);
        return false;
      }
      HasLength = true;
      FHead.ContentLength = Length;
    } else if (Name == "transfer-encoding") {
      HasCoding = true;
      if (Lower(Value) != "chunked") {
        Fail(501);
        return false;
      }
      FHead.Chunked = true;
    } else if (Name == "content-encoding") {
      if (Lower(Value) != "identity") {
        Fail(415);
        return false;
      }
    } else if (Name == "host") {
      ++Hosts;
    } else if (Name == "expect") {
      // An HTTP/1.0 client is never told to go on: it does not wait to be.
      FHead.ExpectsContinue = !Http10 && Lower(Value) == "100-continue";
    } else if (Name == "connection") {
      CloseAsked = CloseAsked || HasToken(Value, "close");
      KeepAliveAsked = KeepAliveAsked || HasToken(Value, "keep-alive");
    }
  }
  // A length and a coding together make the body's end ambiguous. Every HTTP/1.1 request names
  // its host, and no request names two.
  if ((HasLength && HasCoding) || Hosts > 1 || (Hosts == 0 && !Http10)) {
    Fail(400);
    return false;
  }
  if (!IsKnownMethod(FHead.Method)) {
    Fail(501);
    return false;
  }
  // An HTTP/1.0 message with a transfer coding has a framing its sender may not share: the
  // connection ends after it.
  FHead.KeepAlive = !CloseAsked && (!Http10 || KeepAliveAsked) && !(Http10 && HasCoding);
  return true;
}

bool THttpRequestReader::TakeLine(std::string_view Data, std::size_t& Used, std::size_t MaxLine,
                                  std::string& Line, bool& Complete) {
  Complete = false;
  const std::size_t Nl = Data.find('\n', Used);
  const std::size_t Stop = Nl == std::string_view::npos ? Data.size() : Nl;
  if (Line.size() + (Stop - Used) > MaxLine) return false;
  Line.append(Data.substr(Used, Stop - Used));
  Used = Nl == std::string_view::npos ? Data.size() : Nl + 1;
  if (Nl != std::string_view::npos) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Complete = true;
  }
  return true;
}

std::size_t THttpRequestReader::FeedChunked(std::string_view Data) {
  std::size_t Used = 0;
  while (FState == TState::Body && Used < Data.size()) {
    if (FChunkPart == TChunkPart::Data) {
      const auto Take =
          static_cast<std::size_t>(std::min<std::uint64_t>(FLeft, Data.size() - Used));
      FBody.append(Data.substr(Used, Take));
      Used += Take;
      FLeft -= Take;
      if (FLeft == 0) FChunkPart = TChunkPart::DataEnd;
      continue;
    }
    if (FChunkPart == TChunkPart::Trailer) {
      // The trailer's lines together, their line ends included, have the room of a head: the
      // byte past it is refused wherever the pieces were cut.
      const std::size_t Nl = Data.find('\n', Used);
      const std::size_t Span = (Nl == std::string_view::npos ? Data.size() : Nl + 1) - Used;
      if (Span > MaxHeadBytes - FTrailerBytes) {
        Fail(431);
        return Used;
      }
      FTrailerBytes += Span;
    }
    bool Complete = false;
    const std::size_t Limit = FChunkPart == TChunkPart::Trailer ? MaxHeadBytes : MaxChunkLine;
    if (!TakeLine(Data, Used, Limit, FLine, Complete)) {
      Fail(400);
      return Used;
    }
    if (!Complete) continue;
    std::string Line;
    Line.swap(FLine);
    if (!IsCleanLine(Line)) {
      Fail(400);
      return Used;
    }
    switch (FChunkPart) {
      case TChunkPart::Size: {
        const std::string_view Size = Trim(std::string_view(Line).substr(0, Line.find(';')));
        std::uint64_t N = 0;
        if (Size.empty()) {
          Fail(400);
          return Used;
        }
        for (const char C : Size) {
          const int Digit = std::isxdigit(static_cast<unsigned char>(C))
                                ? (std::isdigit(static_cast<unsigned char>(C))
                                       ? C - '0'
                                       : std::tolower(static_cast<unsigned char>(C)) - 'a' + 10)
                                : -1;
          if (Digit < 0) {
            Fail(400);
            return Used;
          }
          // Past the body limit already: no need to read further digits.
          if (N > FMaxBody) break;
          N = N * 16 + static_cast<std::uint64_t>(Digit);
        }
        if (N == 0) {
          FChunkPart = TChunkPart::Trailer;
        } else {
          if (N > FMaxBody - FBody.size()) {
            Fail(413);
            return Used;
          }
          if (!Admit(FBody.size() + static_cast<std::size_t>(N))) return Used;
          FLeft = N;
          FChunkPart = TChunkPart::Data;
        }
        break;
      }
      case TChunkPart::DataEnd:
        if (!Line.empty()) {
          Fail(400);
          return Used;
        }
        FChunkPart = TChunkPart::Size;
        break;
      case TChunkPart::Trailer:
        if (Line.empty()) FState = TState::Done;
        break;
      case TChunkPart::Data:
        break;
    }
  }
  return Used;
}

}  // namespace Relayhost
