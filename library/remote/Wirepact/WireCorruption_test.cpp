// Damaged bytes from a peer through the frame and chunk readers: every mutation either decodes
// or raises one of the readers' own texts; nothing crashes, and nothing grows past the caps.
// Fixed seeds: a failure reproduces on every run.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/TransactionChunks.h"
#include "Wirepact/TransactionFrame.h"
#include "Wirepact/WirepactTestSupport.h"

namespace {

using Wirepact::AnsiString;
using Wirepact::TTransactionTypes;

// A Text shorter than Prefix gives false: compare clamps the count to the characters there are,
// and the shorter string is then unequal.
bool StartsWith(const std::string& Text, const std::string& Prefix) {
  return Text.compare(0, Prefix.size(), Prefix) == 0;
}

// Half of the draws come from the list of chosen values and half are any 32-bit number. Uniform
// draws alone would almost never hit a limit exactly.
std::uint32_t InterestingSize(std::mt19937& Random) {
  // The last two entries sit on either side of MaxTransactionBodySize, so both the largest
  // accepted size and the first one above it come up often.
  const std::uint32_t Values[] = {0,
                                  1,
                                  7,
                                  8,
                                  100000,
                                  100005,
                                  100006,
                                  100007,
                                  0x0FFFFFFF,
                                  0x10000000,
                                  0xF0000000,
                                  0xF0000001,
                                  0xFFFFFFFF,
                                  Sharevault::MaxTransactionBodySize,
                                  Sharevault::MaxTransactionBodySize + 1};
  if (Random() % 2) return Values[Random() % std::size(Values)];
  return static_cast<std::uint32_t>(Random());
}

// Writes Value low byte first, as the size fields are stored: 100000 becomes A0 86 01 00. Near the
// end of S only the bytes that fit are written, so at offset 8 of a 10-byte string two bytes
// change and the length stays the same.
void PutField(std::string& S, std::size_t Offset, std::uint32_t Value) {
  for (std::size_t I = 0; I < 4 && Offset + I < S.size(); ++I)
    S[Offset + I] = static_cast<char>(Value >> (8 * I));
}

// One random change to Bytes, aimed at its first Head bytes half of the time.
void Mutate(std::string& Bytes, std::size_t Head, std::mt19937& Random) {
  // An earlier cut can have left nothing. The cases below take remainders by the size, which must
  // not be zero, so an empty string gains one byte instead.
  if (Bytes.empty()) {
    Bytes.push_back(static_cast<char>(Random()));
    return;
  }
  // Reach is at least 1 here, because Bytes is not empty and the callers pass a Head of 8 or 16.
  // It can therefore serve as a divisor below.
  const std::size_t Reach = Random() % 2 ? std::min(Head, Bytes.size()) : Bytes.size();
  switch (Random() % 6) {
    // Flipping a single bit always changes the byte, whereas the random byte of the next case may
    // equal the old one.
    case 0:
      Bytes[Random() % Reach] ^= static_cast<char>(1u << (Random() % 8));
      break;
    case 1:
      Bytes[Random() % Reach] = static_cast<char>(Random());
      break;
    // The new length runs from 0 to one less than the old, so at least one byte is lost.
    case 2:
      Bytes.resize(Random() % Bytes.size());
      break;
    case 3:
      Bytes.append(Random() % 16, static_cast<char>(Random()));
      break;
    case 4:
      PutField(Bytes, Random() % Reach, InterestingSize(Random));
      break;
    default:
      Bytes[Bytes.size() - 1] = static_cast<char>(Random());
      break;
  }
}

TEST(WireCorruption, MutatedFramesDecodeOrRaiseADefinedText) {
  const AnsiString Key("SESSIONKEY");
  std::vector<std::string> Frames;
  // The seeds mix ordinary replies with an error reply and a handshake, the two kinds ReceiveFrame
  // does not unscramble. "hello" starts with none of the known codes.
  for (const AnsiString& Text :
       {AnsiString("Got"), WirepactTesting::ReplyText("Put", 300), AnsiString("ErrError: boom"),
        WirepactTesting::ReplyText("Sct", 40), AnsiString("hello"),
        WirepactTesting::ReplyText("Lut", 36)})
    Frames.push_back(Wirepact::PackTransaction(Text, Key).ToStdString());

  std::mt19937 Random(20261216);
  int Decoded = 0, Refused = 0;
  for (int Run = 0; Run < 5000; ++Run) {
    std::string Frame = Frames[Random() % Frames.size()];
    // Changes pile up, one to three to a frame, and half of them aim at the 8 head bytes, where
    // the decoder takes its decisions.
    for (unsigned M = 0, Count = 1 + Random() % 3; M < Count; ++M) Mutate(Frame, 8, Random);
    // In about a quarter of the runs Count is any length from 0 to the whole frame, like a read
    // that has delivered only part of it. The span still covers every byte, so the decoder has to
    // go by Count.
    const int Count = Random() % 4 ? static_cast<int>(Frame.size())
                                   : static_cast<int>(Random() % (Frame.size() + 1));
    std::uint32_t Size = 0;
    TTransactionTypes Kind{};
    AnsiString Code, Data;
    try {
      Wirepact::DecodeTransactionStart(
          std::span<const Bytewell::Byte>(reinterpret_cast<const Bytewell::Byte*>(Frame.data()),
                                          Frame.size()),
          Count, Size, Kind, Code, Data);
      ++Decoded;
      ASSERT_LE(Size, Sharevault::MaxTransactionBodySize);
      // The one extra byte is the end byte after the body: a Size of 300 allows at most 301 bytes
      // of data. The sum is taken in 64 bits so that it cannot wrap.
      ASSERT_LE(static_cast<std::uint64_t>(Data.GetLength()), std::uint64_t{Size} + 1);
      // Data can hold only what arrived after the 8-byte head, so a Count of 20 allows 12 bytes.
      ASSERT_LE(Data.GetLength(), Count - 8);
      ASSERT_EQ(Wirepact::TransactionCode(Kind), Code);
    } catch (const Platform::Exception& E) {
      ++Refused;
      ASSERT_TRUE(StartsWith(E.Message(), "Invalid Transaction Sz=") ||
                  StartsWith(E.Message(), "DecodeTransactionStart::"))
          << E.Message();
    }
  }
  // Without these floors the test would still pass if every frame were refused, or none. Each
  // outcome must make up more than a tenth of the 5000 runs.
  EXPECT_GT(Decoded, 500);
  EXPECT_GT(Refused, 500);
}

TEST(WireCorruption, MutatedChunkRunsReassembleOrRaiseADefinedText) {
  std::vector<std::vector<std::string>> Runs;
  // Each run is kept as chunk bodies without their "Ptd", the form BuildFullTransaction is given
  // below.
  for (int Length : {100000, 100001, 230000}) {
    std::vector<std::string> Bodies;
    for (const AnsiString& Chunk :
         WirepactTesting::ChunkTexts(WirepactTesting::ReplyText("Pot", Length)))
      Bodies.push_back(WirepactTesting::ChunkBody(Chunk).ToStdString());
    Runs.push_back(Bodies);
  }

  std::mt19937 Random(16122026);
  int Whole = 0, Refused = 0;
  for (int Run = 0; Run < 1500; ++Run) {
    std::vector<std::string> Bodies = Runs[Random() % Runs.size()];
    switch (Random() % 4) {
      // A run here is never empty, since ChunkTexts makes at least one chunk, so the remainders
      // are defined. Losing the last chunk raises nothing by itself; the run may simply end
      // unfinished.
      case 0:  // a chunk lost, repeated or moved
        if (Random() % 2)
          Bodies.erase(Bodies.begin() + Random() % Bodies.size());
        else
          Bodies.insert(Bodies.begin() + Random() % (Bodies.size() + 1),
                        Bodies[Random() % Bodies.size()]);
        break;
      default:  // damaged bytes, mostly in the chunk fields and the frame head they carry
        for (unsigned M = 0, Count = 1 + Random() % 2; M < Count; ++M)
          Mutate(Bodies[Random() % Bodies.size()], 16, Random);
        break;
    }
    // These four carry the reassembly from one call to the next and must start fresh for each run.
    // Next begins at 0, as the numbering in ChunkTexts does.
    AnsiString SoFar;
    std::uint16_t Next = 0;
    TTransactionTypes Kind = TTransactionTypes::PartTrnData;  // a run left empty stays unfinished
    AnsiString Code;
    try {
      for (const std::string& Body : Bodies) {
        SoFar = Wirepact::BuildFullTransaction(std::move(SoFar), AnsiString(std::string_view(Body)),
                                               Next, Kind, Code);
        // The 9 equals the 8 head bytes plus the end byte that a frame puts around its body. It is
        // checked after every chunk, so growth past the cap shows at once and not only at the end.
        ASSERT_LE(static_cast<std::uint64_t>(SoFar.GetLength()),
                  std::uint64_t{Sharevault::MaxTransactionBodySize} + 9);
      }
      // A run that is still PartTrnData counts as neither whole nor refused, so the two counters
      // need not add up to 1500.
      if (Kind != TTransactionTypes::PartTrnData) {
        ++Whole;
        ASSERT_EQ(Wirepact::TransactionCode(Kind), Code);
      }
    } catch (const Platform::Exception& E) {
      ++Refused;
      ASSERT_TRUE(StartsWith(E.Message(), "BuildFullTransaction:")) << E.Message();
    }
  }
  EXPECT_GT(Whole, 50);
  EXPECT_GT(Refused, 500);
}

}  // namespace
