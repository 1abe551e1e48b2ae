/*
 * Checks the arithmetic of option sets and how the options decide which words of a text reach the
 * checker. The table of texts runs through a helper that turns the returned positions back into
 * words, so the expectations read as plain text, while a test of its own checks the raw positions.
 * The checker there is a lambda, so no dictionary is loaded.
 */
#include "KVSpelling/SpellChecking.h"

#include <gtest/gtest.h>

#include "KVSpelling/SpellOptions.h"

namespace KVSpelling {
namespace {

std::vector<std::u16string> Words(const std::u16string& Text, TSpellOptions Options) {
  std::vector<std::u16string> Result;
  for (const TSpellWord& Word : WordsToCheck(Text, Options)) {
    // Start and Length count UTF-16 code units, as substr does on a u16string, so they cut out the
    // word unconverted.
    Result.push_back(Text.substr(Word.Start, Word.Length));
  }
  return Result;
}

using W = std::vector<std::u16string>;
using enum TSpellOption;

TEST(SpellOptions, DefaultAndAvailableSetsHoldTheirMembers) {
  const TSpellOptions Defaults = OptionBit(soLiveSpelling) | OptionBit(soUpcase) |
                                 OptionBit(soNumbers) | OptionBit(soInternet) |
                                 OptionBit(soAbbreviations) | OptionBit(soPrimaryOnly) |
                                 OptionBit(soRepeated) | OptionBit(soDUalCaps);
  EXPECT_EQ(cDefaultSpellOptions, Defaults);
  // Bits 0, 2, 3, 5, 7, 8, 9 and 10: 1 + 4 + 8 + 32 + 128 + 256 + 512 + 1024 = 1965.
  // Configurations store this number, so moving an enumerator would change what they mean.
  EXPECT_EQ(cDefaultSpellOptions, 0x07AD);
  for (int I = 0; I < cSpellOptionCount; ++I) {
    const auto Option = static_cast<TSpellOption>(I);
    // 2047 has bits 0 to 10 set, so the user options, 11 to 14, must answer false.
    EXPECT_EQ(HasOption(cAvailableSpellOptions, Option), I <= 10) << SpellOptionName(Option);
  }
  EXPECT_STREQ(SpellOptionName(soDUalCaps), "soDUalCaps");
  EXPECT_EQ(WithOption(0, soNumbers, true), 8);
  EXPECT_EQ(WithOption(cDefaultSpellOptions, soLiveSpelling, false), 1964);
}

TEST(SpellChecking, SkipRulesFollowTheOptions) {
  const TSpellOptions None = 0;
  // Several texts appear with one option and again with none, so a difference in the words comes
  // from that option alone.
  const struct {
    std::u16string Text;
    TSpellOptions Options;
    W Expected;
  } Cases[] = {
      {u"Plain words, here.", cDefaultSpellOptions, {u"Plain", u"words", u"here"}},
      {u"NASA and ABC", OptionBit(soUpcase), {u"and"}},
      {u"NASA and ABC", None, {u"NASA", u"and", u"ABC"}},
      {u"route 66 and B2B", OptionBit(soNumbers), {u"route", u"and"}},
      {u"route 66 and B2B", None, {u"route", u"66", u"and", u"B2B"}},
      {u"mail bob@example.com or www.Example.org or http://x.y/z",
       OptionBit(soInternet),
       {u"mail", u"or", u"or"}},
      {u"mail bob@example.com", None, {u"mail", u"bob", u"example", u"com"}},
      {u"see e.g. this", OptionBit(soAbbreviations), {u"see", u"this"}},
      {u"see e.g. this", None, {u"see", u"e", u"g", u"this"}},
      {u"McDonald iPhone Dual", OptionBit(soDUalCaps), {u"Dual"}},
      {u"McDonald iPhone Dual", None, {u"McDonald", u"iPhone", u"Dual"}},
      {u"don't 'quoted' it\u2019s", None, {u"don't", u"quoted", u"it\u2019s"}},
      {u"caf\u00e9 na\u00efve", None, {u"caf\u00e9", u"na\u00efve"}},
      {u"  \t\n ", cDefaultSpellOptions, {}},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(Words(Case.Text, Case.Options), Case.Expected)
        << Platform::UnicodeToUtf8(Case.Text) << " / " << Case.Options;
  }
}

TEST(SpellChecking, MisspeltWordsAreThoseTheCheckerRefusesWithTheirPlaces) {
  const std::u16string Text = u"I recieve the\nparcle today";
  const std::vector<TSpellWord> Misspelt = MisspeltWords(
      Text, cDefaultSpellOptions,
      [](const std::u16string& Word) { return Word != u"recieve" && Word != u"parcle"; });
  // "I" and the space take units 0 and 1, so "recieve" starts at 2; the line break at 13 counts as
  // one unit, which puts "parcle" at 14.
  EXPECT_EQ(Misspelt, (std::vector<TSpellWord>{{2, 7}, {14, 6}}));
}

}  // namespace
}  // namespace KVSpelling
