/*
 * Checks that the request reader turns the bytes of a connection into the right head, body and
 * status, whatever sizes they arrive in. FeedAll drives a reader that the test owns, so the test
 * can go on to question it; FeedCut makes its own reader and boils the result down to a TOutcome,
 * so that two ways of cutting the same bytes can be compared as values. Both stop offering bytes
 * once the reader is Done or Failed, as both states are final for a request. Each request gets a
 * fresh reader, and the tables of cases pair raw request text with what must come of it.
 */
#include "Relayhost/HttpRequestReader.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Relayhost::THttpRequestReader;
using TState = THttpRequestReader::TState;
using namespace std::string_literals;

// The body limit given to the readers here. The refusal cases sit one byte above it: a length of
// 1001, a chunk of hex 3E9 (1001), and chunks of hex 1F4 and 1F5 (500 + 501 = 1001).
constexpr std::size_t Cap = 1000;

// Feeds Bytes in pieces of Piece bytes (0: whole), as a connection would, until the request
// ends or the reader takes no more; how many bytes it took.
std::size_t FeedAll(THttpRequestReader& Reader, const std::string& Bytes, std::size_t Piece = 0) {
  std::size_t At = 0;
  while (At < Bytes.size() && Reader.State() != TState::Done && Reader.State() != TState::Failed) {
    // The last piece is cut to what is left: 10 bytes in pieces of 7 go in as 7 and then 3.
    const std::size_t Size = Piece == 0 ? Bytes.size() - At : std::min(Piece, Bytes.size() - At);
    const std::size_t Used = Reader.Feed(std::string_view(Bytes).substr(At, Size));
    At += Used;
    // A reader that takes nothing yet is neither Done nor Failed would be offered the same bytes
    // for ever; the short count returned then fails the test instead of hanging it.
    if (Used == 0) break;
  }
  return At;
}

// What a reader made of a request: its state, status, body, and how much it took when done.
struct TOutcome {
  TState State;
  int Status;
  std::string Body;
  // Counted only for a request that ended in Done, otherwise 0.
  std::size_t Taken;
  bool operator==(const TOutcome&) const = default;
};

// GoogleTest prints a failed comparison with this. The body appears as its size alone, so two
// outcomes that differ only in the body's content print alike.
std::ostream& operator<<(std::ostream& Out, const TOutcome& O) {
  return Out << "state " << static_cast<int>(O.State) << ", status " << O.Status << ", body "
             << O.Body.size() << " bytes, took " << O.Taken;
}

// Feeds Bytes cut at the offsets Cuts (ascending), each piece as one read of a connection.
TOutcome FeedCut(const std::string& Bytes, const std::vector<std::size_t>& Cuts) {
  THttpRequestReader Reader(Cap);
  std::size_t At = 0;
  std::size_t Taken = 0;
  // One round more than there are cuts: {3} on 10 bytes gives the pieces 0 to 3 and 3 to 10, and
  // no cuts give the whole. The order matters, since a cut below the one before would make End -
  // At wrap around and the piece run to the end of Bytes.
  for (std::size_t I = 0; I <= Cuts.size(); ++I) {
    const std::size_t End = I < Cuts.size() ? Cuts[I] : Bytes.size();
    std::string_view Piece = std::string_view(Bytes).substr(At, End - At);
    At = End;
    // One call may take only part of a piece, so the rest is offered again before the next piece
    // starts. Pieces that come after the end of the request are skipped, and Taken does not count
    // them.
    while (!Piece.empty() && Reader.State() != TState::Done && Reader.State() != TState::Failed) {
      const std::size_t Used = Reader.Feed(Piece);
      Taken += Used;
      Piece.remove_prefix(Used);
      if (Used == 0) break;
    }
  }
  // How far a reader got before it failed is left out of the comparison; for a finished request
  // the count must match exactly, as it marks where the next request starts.
  return {Reader.State(), Reader.Status(), Reader.Body(),
          Reader.State() == TState::Done ? Taken : 0};
}

TOutcome FeedInPiecesOf(const std::string& Bytes, std::size_t Piece) {
  std::vector<std::size_t> Cuts;
  // Cuts at each multiple of Piece inside Bytes: 10 bytes by 3 are cut at 3, 6 and 9, which leaves
  // a last piece of 1. Piece must not be 0, or the loop would never end.
  for (std::size_t At = Piece; At < Bytes.size(); At += Piece) Cuts.push_back(At);
  return FeedCut(Bytes, Cuts);
}

TEST(HttpRequestReader, ReadsBodiesOfEveryFormInAnyPieces) {
  const struct {
    const char* What;
    std::string Request;
    std::string Body;
  } Cases[] = {
      {"length", "POST /gw HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", "hello"},
      {"no body", "POST /gw HTTP/1.1\r\nHost: x\r\n\r\n", ""},
      {"bare line ends", "POST /gw HTTP/1.1\nhost: x\nContent-length:  3 \n\nabc", "abc"},
      {"HTTP/1.0 without a host", "POST /gw HTTP/1.0\r\nContent-Length: 1\r\n\r\n1", "1"},
      {"chunked, extensions and trailer",
       "POST /gw HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: Chunked\r\n\r\n5;name=v\r\nhello\r\n"
       "6\r\n world\r\n0\r\nX-Trailer: t\r\n\r\n",
       "hello world"},
      {"chunk sizes in both cases",
       "POST /gw HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
       "A\r\n0123456789\r\na\r\nabcdefghij\r\n0\r\n\r\n",
       "0123456789abcdefghij"},
  };
  for (const auto& Case : Cases) {
    // Whole, then byte by byte, so that each line end and chunk size is split, then by 7, which
    // puts the cuts at places unrelated to the lines.
    for (const std::size_t Piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
      THttpRequestReader Reader(Cap);
      // The count must reach the very end: a chunked body is complete only with the empty line
      // after its trailer, not with the last byte of data.
      EXPECT_EQ(FeedAll(Reader, Case.Request, Piece), Case.Request.size()) << Case.What;
      // Stops the test here, since the body and head of an unfinished request would only add
      // misleading failures.
      ASSERT_EQ(Reader.State(), TState::Done) << Case.What << " " << Piece;
      EXPECT_EQ(Reader.Body(), Case.Body) << Case.What;
      EXPECT_EQ(Reader.Head().Method, "POST");
      EXPECT_EQ(Reader.Head().Target, "/gw");
    }
  }
}

TEST(HttpRequestReader, LeavesTheNextRequestsBytesUntaken) {
  const std::string First = "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab";
  const std::string Second = "POST /b HTTP/1.1\r\nHost: x\r\n\r\n";
  THttpRequestReader Reader(Cap);
  // Both requests go in as one piece, so the reader itself must stop after the two body bytes that
  // Content-Length announces.
  EXPECT_EQ(FeedAll(Reader, First + Second), First.size());
  EXPECT_EQ(Reader.State(), TState::Done);
  THttpRequestReader Next(Cap);
  EXPECT_EQ(FeedAll(Next, Second), Second.size());
  EXPECT_EQ(Next.Head().Target, "/b");
}

TEST(HttpRequestReader, TellsWhatTheConnectionAsks) {
  const struct {
    std::string Head;
    // Without a Connection header, HTTP/1.1 stays open and HTTP/1.0 closes. The header's value is
    // matched in any case, as "Close" shows.
    bool KeepAlive;
    bool Continue;
  } Cases[] = {
      {"POST / HTTP/1.1\r\nHost: h\r\n\r\n", true, false},
      {"POST / HTTP/1.1\r\nHost: h\r\nConnection: Close\r\n\r\n", false, false},
      {"POST / HTTP/1.0\r\n\r\n", false, false},
      {"POST / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true, false},
      {"POST / HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 1\r\n\r\n", true,
       true},
      // An HTTP/1.0 client does not wait to be told to go on.
      {"POST / HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 1\r\n\r\n", false, false},
      // Its message with a transfer coding ends its connection, whatever it asks.
      {"POST / HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n", false,
       false},
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n", true, false},
  };
  for (const auto& Case : Cases) {
    THttpRequestReader Reader(Cap);
    FeedAll(Reader, Case.Head);
    // Some cases announce a body that never comes, so the reader need not be Done; the head can be
    // asked as soon as it is complete.
    EXPECT_NE(Reader.State(), TState::Failed) << Case.Head;
    EXPECT_EQ(Reader.Head().KeepAlive, Case.KeepAlive) << Case.Head;
    EXPECT_EQ(Reader.Head().ExpectsContinue, Case.Continue) << Case.Head;
  }
}

// Literals that hold a NUL carry the s suffix, as a plain literal turned into a string would end
// at the NUL. The head that is too long has 20 bytes before its run of letters, so Taken is
// exactly MaxHeadBytes and the refusal must come right there.
TEST(HttpRequestReader, RefusesWhatItCannotTakeBeforeReadingIt) {
  const std::string Chunked = "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n";
  const struct {
    const char* What;
    std::string Taken;  // what the reader reads of the request
    std::string Left;   // what it never reads: a refused body is not read
    // A length that reads as a number but passes the cap gives 413, while 99999999999999999999,
    // which does not fit in 64 bits, gives 400. A chunk size too big for 64 bits gives 413 all the
    // same.
    int Status;
  } Cases[] = {
      {"length over the cap", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1001\r\n\r\n", "xxxx",
       413},
      {"huge length", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999999999999\r\n\r\n",
       "x", 400},
      {"chunk over the cap", Chunked + "3E9\r\n", "xxxx", 413},
      {"chunk size past 64 bits", Chunked + "FFFFFFFFFFFFFFFFFFFFFFFF\r\n", "xx", 413},
      {"chunks adding up past the cap", Chunked + "1F4\r\n" + std::string(500, 'x') + "\r\n1F5\r\n",
       "xx", 413},
      {"content coding",
       "POST / HTTP/1.1\r\nHost: h\r\nContent-Encoding: gzip\r\nContent-Length: 1\r\n\r\n", "x",
       415},
      {"other transfer coding",
       "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", "1", 501},
      {"length and coding",
       "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
       "abc", 400},
      {"two lengths",
       "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", "abc", 400},
      {"length not a number", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3a\r\n\r\n", "abc",
       400},
      {"folded header", "POST / HTTP/1.1\r\nHost: h\r\nA: b\r\n c\r\n\r\n", "", 400},
      {"no colon", "POST / HTTP/1.1\r\nHost: h\r\nNoColon\r\n\r\n", "", 400},
      {"request line", "POST /\r\n\r\n", "", 400},
      {"version", "POST / HTTP/2.0\r\n\r\n", "", 505},
      {"chunk size not hex", Chunked + "1G\r\n", "x", 400},
      {"chunk not ended by a line end", Chunked + "1\r\nxy\r\n", "", 400},
      {"no host", "POST / HTTP/1.1\r\nContent-Length: 1\r\n\r\n", "x", 400},
      {"two hosts", "POST / HTTP/1.1\r\nHost: h\r\nHost: i\r\n\r\n", "", 400},
      {"two hosts, HTTP/1.0", "POST / HTTP/1.0\r\nHost: h\r\nhost: h\r\n\r\n", "", 400},
      {"NUL in a header value", "POST / HTTP/1.1\r\nHost: h\r\nX: a\0b\r\n\r\n"s, "", 400},
      {"bare CR in a header value", "POST / HTTP/1.1\r\nHost: h\r\nX: a\rb\r\n\r\n", "", 400},
      {"bare CR in the request line", "POST /\r HTTP/1.1\r\nHost: h\r\n\r\n", "", 400},
      {"NUL in a chunk line", Chunked + "1;a\0\r\n"s, "x", 400},
      {"bare CR in a chunk line", Chunked + "1;a\rb\r\n", "x", 400},
      {"NUL in a trailer line", Chunked + "1\r\nx\r\n0\r\n" + "T: \0\r\n"s, "\r\n", 400},
      {"bare CR in a trailer line", Chunked + "0\r\nT: a\rb\r\n", "\r\n", 400},
      {"unknown method", "BREW / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\n\r\n", "x", 501},
      {"methods have their case", "post / HTTP/1.1\r\nHost: h\r\n\r\n", "", 501},
      {"method no token", "PO(ST / HTTP/1.1\r\nHost: h\r\n\r\n", "", 400},
      {"head too long",
       "POST / HTTP/1.1\r\nX: " + std::string(THttpRequestReader::MaxHeadBytes - 20, 'a'),
       std::string(1000, 'a'), 431},
  };
  for (const auto& Case : Cases) {
    THttpRequestReader Reader(Cap);
    // Taken and Left arrive together, so the reader must stop by itself at the border: the chunk
    // size 3E9 is refused at the end of its line, with the "xxxx" behind it untouched.
    const std::size_t Taken = FeedAll(Reader, Case.Taken + Case.Left);
    EXPECT_EQ(Reader.State(), TState::Failed) << Case.What;
    EXPECT_EQ(Reader.Status(), Case.Status) << Case.What;
    EXPECT_EQ(Taken, Case.Taken.size()) << Case.What;
    EXPECT_LE(Reader.Body().size(), Cap) << Case.What;
  }
  // A chunk's size line has room for extensions, not for a flood of them.
  THttpRequestReader LongLine(Cap);
  // The line has no end, so the refusal must come from its length alone rather than wait for a
  // line end.
  FeedAll(LongLine, Chunked + "1;" + std::string(2000, 'e'));
  EXPECT_EQ(LongLine.Status(), 400);
}

TEST(HttpRequestReader, AsksBeforeTheBodyGrowsAndStopsWhenRefused) {
  std::vector<std::size_t> Asked;
  // Total is the size the whole body would reach, not what is being added. The limit of 600 lies
  // below Cap, so a refusal here is the callback's 503 and not the cap's 413.
  const auto Allow = [&Asked](std::size_t Total) {
    Asked.push_back(Total);
    return Total <= 600;
  };
  THttpRequestReader ByLength(Cap, Allow);
  FeedAll(ByLength, "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 700\r\n\r\n");
  EXPECT_EQ(ByLength.State(), TState::Body);  // the caller may refuse before the body comes
  EXPECT_FALSE(ByLength.ReserveBody());
  EXPECT_EQ(ByLength.Status(), 503);
  // A single entry: reading the head did not ask, only ReserveBody did, and with the full
  // announced length.
  EXPECT_EQ(Asked, (std::vector<std::size_t>{700}));

  Asked.clear();
  THttpRequestReader ByChunks(Cap, Allow);
  // Hex 12C is 300, so two chunks fill the allowed 600 exactly and the last chunk, of one byte,
  // asks for 601.
  const std::string Request =
      "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n12C\r\n" +
      std::string(300, 'x') + "\r\n12C\r\n" + std::string(300, 'y') + "\r\n1\r\nz";
  FeedAll(ByChunks, Request);
  EXPECT_EQ(ByChunks.State(), TState::Failed);
  EXPECT_EQ(ByChunks.Status(), 503);
  EXPECT_EQ(Asked, (std::vector<std::size_t>{300, 600, 601}));
  // What was allowed earlier stays in the body, and the refused "z" is not added.
  EXPECT_EQ(ByChunks.Body().size(), 600u);
}

// However TCP cuts a request's bytes, the reader makes the same of them: a request read whole
// and one that trickles in get the same answer.
TEST(HttpRequestReader, TheAnswerDoesNotDependOnHowTheBytesAreCut) {
  const std::string Chunked = "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n";
  // The trailer has the same limit as the head, summed over its lines. "X: " with Max - 7 letters
  // and two line ends makes 3 + Max - 7 + 4 = Max, which passes. "A: a" with its line end adds 6
  // bytes to a second line of Max - 3, so each fits alone but together they do not.
  const std::size_t Max = THttpRequestReader::MaxHeadBytes;
  const struct {
    const char* What;
    std::string Request;
    TState State;
    int Status;
  } Cases[] = {
      {"a trailer line past the head's limit", Chunked + "0\r\nX: " + std::string(Max, 't'),
       TState::Failed, 431},
      {"a trailer line past the limit, ended",
       Chunked + "0\r\nX: " + std::string(Max, 't') + "\r\n\r\n", TState::Failed, 431},
      {"trailer lines past the limit together",
       Chunked + "0\r\nA: " + std::string(Max / 2, 'a') + "\r\nB: " + std::string(Max / 2, 'b') +
           "\r\n\r\n",
       TState::Failed, 431},
      {"a short trailer line, then an over-long one",
       Chunked + "0\r\nA: a\r\nB: " + std::string(Max, 'b') + "\r\n\r\n", TState::Failed, 431},
      {"a short line, then a long one",
       Chunked + "0\r\nA: a\r\nB: " + std::string(Max - 8, 'b') + "\r\n\r\n", TState::Failed, 431},
      {"a trailer just within the limit",
       Chunked + "0\r\nX: " + std::string(Max - 7, 't') + "\r\n\r\n", TState::Done, 0},
      {"a chunk line past its limit",
       Chunked + "1;" + std::string(2000, 'e') + "\r\nx\r\n0\r\n\r\n", TState::Failed, 400},
      {"a head past its limit", "POST / HTTP/1.1\r\nX: " + std::string(Max, 'h') + "\r\n\r\n",
       TState::Failed, 431},
  };
  for (const auto& Case : Cases) {
    // The whole request is checked against the table first, then serves as the yardstick for the
    // pieces; without that check, results that are wrong in the same way would pass as equal.
    const TOutcome Whole = FeedCut(Case.Request, {});
    EXPECT_EQ(Whole.State, Case.State) << Case.What;
    EXPECT_EQ(Whole.Status, Case.Status) << Case.What;
    // The small sizes split line ends and chunk sizes; the large ones put many lines, or a part of
    // a long one, into one read.
    for (const std::size_t Piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}, std::size_t{4096}})
      EXPECT_EQ(FeedInPiecesOf(Case.Request, Piece), Whole) << Case.What << ", pieces of " << Piece;
  }

  // Small requests, good and bad, cut at every point.
  const std::string Small[] = {
      Chunked + "3\r\nabc\r\n0\r\nT: v\r\n\r\n",
      "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc",
      "\r\nPOST / HTTP/1.1\nHost: h\n\n",
      Chunked + "3\r\nabcd\r\n",
      Chunked + "x\r\n",
      Chunked + "2\r\nab\r\n0\r\nT: " + std::string(20, 'v') + "\r\n\r\n",
  };
  for (const std::string& Request : Small) {
    const TOutcome Whole = FeedCut(Request, {});
    // Starts at 1 and stops before the end, so both pieces hold at least one byte.
    for (std::size_t Cut = 1; Cut < Request.size(); ++Cut)
      EXPECT_EQ(FeedCut(Request, {Cut}), Whole) << Request << ", cut at " << Cut;
    // A single cut interrupts the reader once; this interrupts it after each byte, so state
    // carried over many calls is tested too.
    EXPECT_EQ(FeedInPiecesOf(Request, 1), Whole) << Request << ", byte by byte";
  }
}

}  // namespace
