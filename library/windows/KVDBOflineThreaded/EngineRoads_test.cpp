// Which "Rst" answers the cache keeps, and the form a cached list is applied in.

#include "KVDBOflineThreaded/EngineRoads.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using Bytewell::AnsiString;

std::string Answer(char Action, std::int32_t Date, const std::string& Image = "") {
  std::string Body = ".VX3";
  Body.push_back(Action);
  for (int Shift = 0; Shift < 32; Shift += 8)
    Body.push_back(static_cast<char>(static_cast<std::uint32_t>(Date) >> Shift));
  return Body + Image;
}

TEST(RstAnswers, TheCacheKeepsListsAndTheNewsOfNoneButNotCurrentNotices) {
  const struct {
    std::string Body;
    bool Kept;
  } Cases[] = {
      {Answer('Y', 0x12345678, "image"), true},
      {Answer('Y', 0), true},
      {Answer('N', -1), true},  // the server has no list
      {Answer('L', 0), true},
      {Answer('N', 0x12345678), false},  // the list held is current
      {Answer('L', 7), false},
      {Answer('Y', 1).substr(0, 8), false},  // cut short
      {"", false},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(KVDBOflineThreaded::CacheableAnswer(AnsiString(Case.Body)), Case.Kept)
        << Case.Body.size();
}

TEST(RstAnswers, ACachedListIsAppliedWithItsDateMadeZero) {
  EXPECT_EQ(KVDBOflineThreaded::LocalCopyAnswer(AnsiString(Answer('Y', 0x12345678, "image"))),
            AnsiString(std::string(".VX3Y\0\0\0\0image", 14)));
  // Anything else goes as it is.
  for (const std::string& Body : {Answer('N', -1), Answer('L', 5), std::string(".VX")})
    EXPECT_EQ(KVDBOflineThreaded::LocalCopyAnswer(AnsiString(Body)), AnsiString(Body));
}

}  // namespace
