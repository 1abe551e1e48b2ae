// The supplementary-index tabs and the parser of their lines.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Stowbench/StowbenchTestSupport.h"

namespace StowbenchTesting {
namespace {

using Lines = std::vector<std::string>;
using SharevaultTesting::MessageOf;

class SecIndexListingTest : public StowbenchTest {};

// Tab order is plain character order, not letter-case blind: ".VX1" comes before ".VXA" because
// digits precede letters, and ".vx0" is last because capitals precede small letters. The lines
// inside a tab do ignore case, which is why "alpha" stands before "Mike".
TEST_F(SecIndexListingTest, OneTabPerIndexFileInNameOrderWithSortedPaddedKeys) {
  WriteSample();
  Write(".VX1", SecIndex({{"b:c", 3}, {"zeta", 2}}));
  // The length 4 is given because a plain literal would end at its first zero byte and store the
  // key as "A" alone.
  Write(".vx0", SecIndex({{"Mike", 2}, {"alpha", 1}, {std::string("A\0B\0", 4), 4}}));
  Write(".VXA", "");
  // Neither the prime index nor an index file with another base name may add a tab, so five index
  // files on disk give three tabs.
  Write(".VIX", "");
  Write(".VX1", SecIndex({{"x", 1}}), "other");
  // A first index file a killed writer left half made is none of the database's indexes.
  Write(".VX1.4711-2.new", "half made");
  auto R = Reader();
  R.LoadSecIndexTabs();
  ASSERT_EQ(R.SecIndexTabs().size(), 3u);
  EXPECT_EQ(U8(R.SecIndexTabs()[0].Caption), ".VX1");
  EXPECT_EQ(U8(R.SecIndexTabs()[1].Caption), ".VXA");
  EXPECT_EQ(U8(R.SecIndexTabs()[2].Caption), ".vx0");
  EXPECT_EQ(U8(R.SecIndexTabs()[0].Lines),
            (Lines{"b:c                        :: 3", "zeta                       :: 2"}));
  // A key holding a zero byte shows two bytes a character.
  EXPECT_EQ(U8(R.SecIndexTabs()[2].Lines),
            (Lines{"AB                         :: 4", "alpha                      :: 1",
                   "Mike                       :: 2"}));
  // An empty index file shows nothing.
  EXPECT_TRUE(R.SecIndexTabs()[1].Lines.empty());
}

TEST_F(SecIndexListingTest, LongKeysAreNotPaddedAndEveryKeyOfALargeIndexIsListed) {
  TKeys Keys;
  // Starting at 100000 keeps every number at six digits, so text order equals number order and
  // Got[39999] must be key139999. The long key starts with "w" and sorts after them all. The total
  // of 40001 also passes 32767, so a count read as a signed 16-bit number would fail here.
  for (int I = 0; I < 40000; ++I) Keys.emplace_back("key" + std::to_string(100000 + I), I + 1);
  Keys.emplace_back(std::string(30, 'w'), 7);
  Write(".VX0", SecIndex(Keys));
  auto R = Reader();
  const Stowbench::TLines Got = R.LoadSecIndexFile(Bytewell::AnsiString((Base() + ".VX0").c_str()));
  ASSERT_EQ(Got.size(), 40001u);
  EXPECT_EQ(U8(Got.front()), "key100000                  :: 1");
  EXPECT_EQ(U8(Got[39999]), "key139999                  :: 40000");
  EXPECT_EQ(U8(Got.back()), std::string(30, 'w') + " :: 7");
}

TEST_F(SecIndexListingTest, MalformedIndexFilesRaiseTheirTexts) {
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Message;
  } Cases[] = {
      {"start marker", LE(11114, 2) + LE(0, 2) + LE(11114, 2),
       "Mis Constructed Ansistring Start Reg No= 11114"},
      {"end marker", LE(11113, 2) + LE(1, 2) + LE(1, 1) + "k" + LE(3, 4) + LE(12, 2),
       "Mis Constructed Ansistring End Reg No= 12"},
      {"count beyond the file", LE(11113, 2) + LE(65535, 2) + LE(200, 1) + "k",
       "Mis Constructed Ansistring End Reg No= 0"},
  };
  // In the last case the key claims 200 bytes and only "k" is left. The position still moves on by
  // 200, so all later entries and the end marker read as 0, and the error names 0.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Write(".VX3", Case.Bytes);
    auto R = Reader();
    EXPECT_EQ(MessageOf([&] { R.LoadSecIndexTabs(); }), Case.Message);
    EXPECT_THROW(R.LoadSecIndexFile(Bytewell::AnsiString((Base() + ".VX3").c_str())),
                 Keepsake::EInvalidPersistentFileAction);
  }
}

TEST(SecIndexLineParser, TakesTheKeyAndNumberOfTheLineAtTheCaret) {
  const std::u16string Memo =
      u"alpha                      :: 1\r\na:b:c                      :: 12\r\n"
      u"zeta                       :: x\r\nplain text";
  const struct {
    std::int64_t Caret;
    bool Found;
    const char* Key;
    std::int32_t ObjectNo;
  } Cases[] = {
      {0, true, "alpha", 1},    // caret at 0: the first line
      {33, true, "a:b:c", 12},  // a key holding ":"
      {35, true, "b:c", 12},    // from inside a key: the rest of it
      {67, true, "zeta", -1},   // no number
      {102, false, "", 0},      // no ":" after the caret
      {-5, true, "alpha", 1},   // a caret before the text counts as 0
  };
  // The first line is 26 characters of key, " :: 1" and a line break, 33 in all, so the second
  // starts at 33. Caret 35 is two characters further, behind "a:". The second line takes 34, which
  // puts the third at 67.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Caret);
    const auto Pick = Stowbench::ParseSecIndexLine(Memo, Case.Caret);
    ASSERT_EQ(Pick.has_value(), Case.Found);
    if (!Pick) continue;
    EXPECT_EQ(U8(Pick->Key), Case.Key);
    EXPECT_EQ(Pick->ObjectNo, Case.ObjectNo);
  }
}

}  // namespace
}  // namespace StowbenchTesting
