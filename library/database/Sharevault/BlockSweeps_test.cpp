// The block sweeps over damaged data-file bytes: which sweep finds the next block, where they
// give up, and the search for a length word after a run of zeros.

#include "Sharevault/BlockSweeps.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Sharevault/SharevaultTestSupport.h"

namespace Sharevault {
namespace {

using SharevaultTesting::B;
using namespace std::string_literals;

class TBytesReader : public TPositionedReader {
 public:
  explicit TBytesReader(std::string Bytes) : FBytes(std::move(Bytes)) {}
  std::int64_t ReadAt(std::int64_t Offset, void* Buffer, std::int64_t Count) override {
    const auto Size = static_cast<std::int64_t>(FBytes.size());
    if (Offset < 0 || Offset >= Size) return 0;
    const std::int64_t Got = std::min(Count, Size - Offset);
    std::memcpy(Buffer, FBytes.data() + Offset, static_cast<std::size_t>(Got));
    return Got;
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(FBytes.size()); }

 private:
  std::string FBytes;
};

std::string Word(std::uint32_t Value) {
  return B({static_cast<int>(Value & 0xFF), static_cast<int>(Value >> 8 & 0xFF),
            static_cast<int>(Value >> 16 & 0xFF), static_cast<int>(Value >> 24 & 0xFF)});
}

const std::string Marker = Word(0xAAAAAAAA);

TEST(BlockSweeps, EachSweepFindsWhatTheOneBeforeMissed) {
  const struct {
    const char* Name;
    std::string Bytes;  // the search starts at 0
    int FailedSweeps;
    std::int64_t To;
  } Cases[] = {
      {"one: a zero word after a marker", Word(5) + Word(0) + Word(7) + Marker + Word(0) + Word(46),
       0, 20},
      {"two: a zero word without a marker", Word(5) + Word(6) + Word(0) + Word(46), 1, 12},
      {"three: AA then a zero word off the word grid", "xy" + Marker + Word(0) + Word(46), 2, 10},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // A valid length word where the search ends, so that one search does.
    TBytesReader Reader(Case.Bytes + std::string(16, 'z'));
    const TZeroFlagRecovery Found = RecoverZeroFlag(Reader, 0);
    ASSERT_EQ(Found.Searches.size(), 1u);
    EXPECT_EQ(Found.Searches[0].FailedSweeps, Case.FailedSweeps);
    EXPECT_TRUE(Found.Searches[0].Found);
    EXPECT_EQ(Found.Searches[0].From, 0);
    EXPECT_EQ(Found.Searches[0].To, Case.To);
    EXPECT_EQ(Found.Position, Case.To);
    EXPECT_EQ(Found.Allocation, 46u);
    EXPECT_TRUE(Found.More);
  }
}

TEST(BlockSweeps, SearchesAgainUntilTheLengthWordIsValidAndStopsAtAValidOne) {
  // A zero word after a marker whose length word is not valid (47) comes first.
  TBytesReader Reader(Word(1) + Marker + Word(0) + Word(47) + Marker + Word(0) + Word(116) +
                      std::string(16, 'z'));
  const TZeroFlagRecovery Found = RecoverZeroFlag(Reader, 0);
  ASSERT_EQ(Found.Searches.size(), 2u);
  EXPECT_EQ(Found.Searches[1].From, 12);
  EXPECT_EQ(Found.Position, 24);
  EXPECT_EQ(Found.Allocation, 116u);

  TBytesReader Valid(Word(46) + std::string(16, 'z'));
  EXPECT_TRUE(RecoverZeroFlag(Valid, 0).Searches.empty());
}

TEST(BlockSweeps, EachSweepGivesUpAfterItsCapOfReads) {
  // The block lies further than any sweep may read: 300000 words or 300000 bytes.
  const std::string Far = std::string(4 * SweepReadCap + 8, 'q') + Marker + Word(0) + Word(46);
  TBytesReader Reader(Far);
  const TZeroFlagRecovery Found = RecoverZeroFlag(Reader, 0);
  ASSERT_EQ(Found.Searches.size(), 1u);
  EXPECT_EQ(Found.Searches[0].FailedSweeps, 3);
  EXPECT_FALSE(Found.Searches[0].Found);
  EXPECT_EQ(Found.Position, static_cast<std::int64_t>(Far.size()));
  EXPECT_FALSE(Found.More);

  // Within reach of sweep three (bytes) but beyond sweeps one and two only if misaligned.
  const std::string Near = std::string(SweepReadCap - 100, 'q') + "x" + Marker + Word(0) + Word(46);
  TBytesReader NearReader(Near + std::string(16, 'z'));
  const TZeroFlagRecovery NearFound = RecoverZeroFlag(NearReader, 0);
  ASSERT_EQ(NearFound.Searches.size(), 1u);
  EXPECT_EQ(NearFound.Searches[0].FailedSweeps, 2);
  EXPECT_EQ(NearFound.Position, static_cast<std::int64_t>(Near.size()) - 4);
}

TEST(BlockSweeps, LengthWordFoundAfterTheZerosOrTheReasonNot) {
  const struct {
    const char* Name;
    std::string Bytes;  // the zero flag with the bad length word is at 0
    bool FileEnded;
    std::int64_t DataEnd;
    std::uint32_t DataWord;
    std::uint32_t Allocation;
    std::int64_t AllocationEnd;
  } Cases[] = {
      {"zeros to the end", Word(0) + Word(0) + "\0\0"s, true, 10, 0, 0, 0},
      {"a block right behind the zeros", Word(0) + Word(0) + Marker + Word(0) + Word(116), false,
       12, 0xAAAAAAAA, 116, 20},
      {"filler, then a block", Word(0) + Word(3) + "abcAA" + Marker + Word(0) + Word(46), false, 8,
       3, 46, 25},
      {"a long run of AA, then a block", Word(0) + Word(9) + Marker + Marker + Word(0) + Word(46),
       false, 8, 9, 46, 24},
      {"a marker and zeros, but a length below 16", Word(0) + Word(9) + Marker + Word(0) + Word(15),
       false, 8, 9, 0, 0},
      {"three AA bytes only", Word(0) + Word(9) + "\xAA\xAA\xAA"s + Word(0) + Word(46), false, 8, 9,
       0, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TBytesReader Reader(Case.Bytes);
    const TAllocationSearch Found = FindAllocationAfterZeros(Reader, 0);
    EXPECT_EQ(Found.FileEnded, Case.FileEnded);
    EXPECT_EQ(Found.DataEnd, Case.DataEnd);
    EXPECT_EQ(Found.DataWord, Case.DataWord);
    EXPECT_EQ(Found.Allocation, Case.Allocation);
    EXPECT_EQ(Found.AllocationEnd, Case.AllocationEnd);
  }
}

}  // namespace
}  // namespace Sharevault
