/*
 * Checks both directions of the chunk format: ChunkTexts cuts a reply text into "Ptd"
 * transactions, and BuildFullTransaction puts their bodies together again. One text, the counter
 * and the kind and code travel from call to call, so the bodies must be fed in order, starting
 * from an empty text and a counter of 0. The later tests feed hand-made or disordered bodies and
 * compare the exact text raised.
 */
#include "Wirepact/TransactionChunks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Sharevault/TxnSzRecord.h"
#include "Wirepact/WirepactTestSupport.h"

namespace {

using namespace std::string_literals;
using Wirepact::AnsiString;
using Wirepact::BuildFullTransaction;
using Wirepact::TTransactionTypes;
using WirepactTesting::ChunkBody;
using WirepactTesting::ChunkTexts;

// In a chunk text the chunk field is at offset 3, after "Ptd", and the data length at 7.
std::uint32_t FieldAt(const AnsiString& S, int Offset) {
  Sharevault::TTxnSzRecord R;
  R.FrmString(S, Offset);
  return R.Sz;
}

struct TReassembled {
  AnsiString Body;
  TTransactionTypes Kind{};
  AnsiString Code;
};

// Feeds chunk bodies to a reassembly as the client's transport does.
TReassembled Reassemble(const std::vector<AnsiString>& Bodies) {
  TReassembled R;
  AnsiString SoFar;
  std::uint16_t Next = 0;
  // Kind and Code are overwritten by each call, so the result holds those of the last body. A
  // refused body raises out of here and drops the unfinished text.
  for (const AnsiString& Body : Bodies)
    SoFar = BuildFullTransaction(std::move(SoFar), Body, Next, R.Kind, R.Code);
  R.Body = SoFar;
  return R;
}

TEST(TransactionChunks, CutsALongReplyIntoNumberedChunksOfTheFrame) {
  const AnsiString Text = WirepactTesting::ReplyText("Pot", 250000);
  const std::vector<AnsiString> Chunks = ChunkTexts(Text);
  ASSERT_EQ(Chunks.size(), 3u);
  const std::uint32_t Fields[] = {0, 1, 0xF0000002};
  // The first chunk adds "<" and the 4-byte length to its 100000 bytes, the last adds ">" to the
  // remaining 50000. Together that is 250006, the 250000 bytes of text plus 6 of framing.
  const std::uint32_t Ds[] = {100005, 100000, 50001};
  std::string Data;
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Chunks[I].View().substr(0, 3), "Ptd");
    EXPECT_EQ(FieldAt(Chunks[I], 3), Fields[I]);
    EXPECT_EQ(FieldAt(Chunks[I], 7), Ds[I]);
    // Stops the test on a wrong length, before the 11 header bytes (3 + 4 + 4) are cut off to
    // collect the data.
    ASSERT_EQ(Chunks[I].GetLength(), static_cast<int>(11 + Ds[I]));
    Data += Chunks[I].View().substr(11);
  }
  // The chunks' data is exactly the plain frame of the reply.
  EXPECT_EQ(AnsiString(std::string_view(Data)), Wirepact::PackTransaction(Text, AnsiString()));

  const TReassembled R =
      Reassemble({ChunkBody(Chunks[0]), ChunkBody(Chunks[1]), ChunkBody(Chunks[2])});
  EXPECT_EQ(R.Kind, TTransactionTypes::PopObj);
  EXPECT_EQ(R.Code, AnsiString("Pot"));
  EXPECT_EQ(R.Body, AnsiString(Text.View().substr(3)));
}

TEST(TransactionChunks, AReplyOfExactlyOneChunkIsFirstAndLastAtOnce) {
  const AnsiString Text = WirepactTesting::ReplyText("Rst", 100000);
  const std::vector<AnsiString> Chunks = ChunkTexts(Text);
  ASSERT_EQ(Chunks.size(), 1u);
  // Number 0 plus the last-chunk flag. The single chunk carries both ends of the frame, so its
  // length is 100000 + 5 + 1.
  EXPECT_EQ(FieldAt(Chunks[0], 3), 0xF0000000u);
  EXPECT_EQ(FieldAt(Chunks[0], 7), 100006u);
  const TReassembled R = Reassemble({ChunkBody(Chunks[0])});
  EXPECT_EQ(R.Kind, TTransactionTypes::RfshSupInx);
  EXPECT_EQ(R.Body, AnsiString(Text.View().substr(3)));
}

TEST(TransactionChunks, ChunksTravelInScrambledFramesAndReassemble) {
  // 1048576 bytes make ten chunks of 100000 and one of 48576, hence the 11 frames expected below.
  const AnsiString Text = WirepactTesting::ReplyText("Lrt", 1 << 20);
  const AnsiString Key("SESSIONKEYOF20CHARSX");
  AnsiString SoFar;
  std::uint16_t Next = 0;
  TTransactionTypes Kind{};
  AnsiString Code;
  int Frames = 0;
  for (const AnsiString& Chunk : ChunkTexts(Text)) {
    // Every chunk is packed as a frame of its own and unscrambled with the same key before its
    // body joins the reassembly.
    const auto Received = WirepactTesting::ReceiveFrame(Wirepact::PackTransaction(Chunk, Key), Key);
    ASSERT_EQ(Received.Kind, TTransactionTypes::PartTrnData);
    SoFar = BuildFullTransaction(std::move(SoFar), Received.Body, Next, Kind, Code);
    ++Frames;
    // Frames is already counted up here, so this covers the first ten chunks; the eleventh sets
    // the kind of the reply itself.
    if (Frames < 11) {
      EXPECT_EQ(Kind, TTransactionTypes::PartTrnData);
    }
  }
  EXPECT_EQ(Frames, 11);
  EXPECT_EQ(Kind, TTransactionTypes::GetRegObj);
  EXPECT_EQ(Code, AnsiString("Lrt"));
  EXPECT_EQ(SoFar, AnsiString(Text.View().substr(3)));
}

TEST(TransactionChunks, RefusesToCutShortRepliesAndUnknownCodes) {
  // The first text is one byte short of a chunk and is refused before its code is looked at. The
  // second is just long enough to reach the code check.
  const struct {
    AnsiString Text;
    std::string Message;
  } Cases[] = {
      {WirepactTesting::ReplyText("Pot", 99999), "Chunk<MaxDataChunk on 0"},
      {WirepactTesting::ReplyText("Zzz", 100000),
       "GenerateTransactionChunkData:No Valid Transaction::Zzz"},
  };
  for (const auto& Case : Cases) {
    AnsiString Text = Case.Text;
    // Both refusals belong to the first call, so the number has to be 0.
    std::uint16_t Number = 0;
    try {
      Wirepact::GenerateTransactionChunkData(Text, Number);
      ADD_FAILURE() << "cut " << Case.Message;
    } catch (const Platform::Exception& E) {
      EXPECT_EQ(E.Message(), Case.Message);
    }
  }
}

// A chunk body with a chunk field, a length field and data.
AnsiString MadeChunk(std::uint32_t Field, std::uint32_t D, const std::string& Data) {
  // D is written as given and not checked against Data, which lets a case make the two disagree.
  return Sharevault::TTxnSzRecord{Field}.AsString() + Sharevault::TTxnSzRecord{D}.AsString() +
         AnsiString(std::string_view(Data));
}

TEST(TransactionChunks, RefusesDamagedOrDisorderedRuns) {
  const std::vector<AnsiString> Good = [] {
    std::vector<AnsiString> Bodies;
    for (const AnsiString& C : ChunkTexts(WirepactTesting::ReplyText("Pot", 250000)))
      Bodies.push_back(ChunkBody(C));
    return Bodies;
  }();
  AnsiString Unterminated = Good[2];
  // The copy gets its own bytes before the last one is overwritten, because Good[2] must stay
  // intact for the closing check.
  Unterminated.UniqueString();
  Unterminated.SetData(Unterminated.GetLength() - 1, 'x');
  // Errors found while decoding the finished frame are raised again with this text in front; those
  // found in a single chunk are not.
  const std::string Prefix = "BuildFullTransaction::DecodeTransactionStart::";

  // Each body passes the checks that come before the one it aims at. The 100007 bytes agree with
  // their length field, so it is the size that refuses them, one above the 100006 of a
  // single-chunk reply. In the last two cases D is 11: "<", four length bytes, "Got", "ab" and
  // ">", which leaves a body of 2 against a field of 1 or 3.
  const struct {
    const char* Name;
    std::vector<AnsiString> Run;
    std::string Message;
  } Cases[] = {
      {"out of order", {Good[0], Good[2]}, "BuildFullTransaction:Chunk out of order"},
      {"starts late", {Good[1]}, "BuildFullTransaction:Chunk out of order"},
      {"repeated 0", {Good[0], Good[0]}, "BuildFullTransaction:First chunk not first"},
      {"unterminated",
       {Good[0], Good[1], Unterminated},
       "BuildFullTransaction:Last chunk not Terminated"},
      {"too little", {AnsiString("abc")}, "BuildFullTransaction:Too Little Data::abc"},
      {"length field", {MadeChunk(0, 5, "abc")}, "BuildFullTransaction:Bad DataSz"},
      {"chunk too long",
       {MadeChunk(0xF0000000u, 100007, std::string(100006, 'a') + ">")},
       "BuildFullTransaction:Chunk too long"},
      {"no start char",
       {MadeChunk(0xF0000000u, 9, "X\x00\x00\x00\x00Got>"s)},
       Prefix + "BuildFullTransaction:No Start Char"},
      {"unknown code",
       {MadeChunk(0xF0000000u, 9, "<\x00\x00\x00\x00Zzz>"s)},
       Prefix + "DecodeTransactionType::<Zzz>"},
      {"short frame", {MadeChunk(0xF0000000u, 3, "<\x00>"s)}, Prefix + "DecodeTransactionType"},
      // A frame whose length field disagrees with the body it carries is damaged either way.
      {"body longer than its field",
       {MadeChunk(0xF0000000u, 11, "<\x01\x00\x00\x00Gotab>"s)},
       Prefix + "Body Size Mismatch Sz=1 Got=2"},
      {"body shorter than its field",
       {MadeChunk(0xF0000000u, 11, "<\x03\x00\x00\x00Gotab>"s)},
       Prefix + "Body Size Mismatch Sz=3 Got=2"},
  };
  for (const auto& Case : Cases) {
    try {
      Reassemble(Case.Run);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << Case.Name;
    } catch (const Platform::Exception& E) {
      EXPECT_EQ(E.Message(), Case.Message) << Case.Name;
    }
  }
  // A refused run is not resumed: the next reply starts again from chunk 0 and is whole.
  EXPECT_EQ(Reassemble(Good).Body.GetLength(), 250000 - 3);
}

TEST(TransactionChunks, RefusesARunThatGrowsPastTheLargestFrame) {
  AnsiString SoFar;
  std::uint16_t Next = 0;
  TTransactionTypes Kind{};
  AnsiString Code;
  const std::string Data(Sharevault::MaxDataChunk, 'd');
  // The division rounds down, so this many full chunks stay within the cap and one more passes it.
  const int Fitting =
      static_cast<int>((Sharevault::MaxTransactionBodySize + 9) / Sharevault::MaxDataChunk);
  // None of these chunks carries the last-chunk flag, so the filler is never decoded as a frame
  // and needs no start character.
  for (int I = 0; I < Fitting; ++I)
    SoFar = BuildFullTransaction(
        std::move(SoFar), MadeChunk(static_cast<std::uint32_t>(I), Sharevault::MaxDataChunk, Data),
        Next, Kind, Code);
  // The number is the one expected next, so the size alone can refuse this chunk.
  try {
    BuildFullTransaction(
        std::move(SoFar),
        MadeChunk(static_cast<std::uint32_t>(Fitting), Sharevault::MaxDataChunk, Data), Next, Kind,
        Code);
    FAIL() << "grew past the cap";
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), "BuildFullTransaction:Transaction too long");
  }
}

}  // namespace
