#include "Textloom/StreetNumbers.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

using Bytewell::AnsiString;

struct TStreetNoCase {
  AnsiString Text;
  AnsiString Leftover;
  AnsiString Unit;
  AnsiString Number;
};

TEST(ReconstructUnitStreetNo, SplitsFromTheRight) {
  const TStreetNoCase Cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"23", "", "", "23"},
      {"5/23", "", "5", "23"},
      {"5 / 23", "", "5", "23"},
      {"UNIT 5 23", "UNIT", "5", "23"},
      {"unit 5, 23b", "UNIT", "5", "23B"},
      {"23A", "", "", "23A"},
      {"12-14", "", "", "12-14"},
      {"23/", "", "", "23"},              // a separator at the far right is skipped
      {" 23 / ", "", "", "23"},           // trimmed first, then the far-right separator
      {"FLAT 3A/7", "FLAT 3A", "", "7"},  // a letter after the unit digits ends the unit
      {"LOT 12 & 34", "LOT", "12", "34"},
  };
  for (const TStreetNoCase& Case : Cases) {
    AnsiString Leftover = "x", Unit = "x", Number = "x";
    ReconstructUnitStreetNo(Case.Text, Leftover, Unit, Number);
    EXPECT_EQ(Leftover, Case.Leftover) << Case.Text.ToStdString();
    EXPECT_EQ(Unit, Case.Unit) << Case.Text.ToStdString();
    EXPECT_EQ(Number, Case.Number) << Case.Text.ToStdString();
  }
}

TEST(ReconstructUnitStreetNo, ChangesAsciiLettersOnly) {
  // Byte 0xE9 (e acute) is no capital: it separates the number from the unit like a blank.
  AnsiString Leftover, Unit, Number;
  ReconstructUnitStreetNo(AnsiString{'5', 0xE9, '2', '3'}, Leftover, Unit, Number);
  EXPECT_EQ(Unit, AnsiString("5"));
  EXPECT_EQ(Number, AnsiString("23"));
  // A no-break space at the end is not trimmed; it is a separator at the far right.
  ReconstructUnitStreetNo(AnsiString{'2', '3', 0xA0}, Leftover, Unit, Number);
  EXPECT_EQ(Number, AnsiString("23"));
  EXPECT_EQ(Unit, AnsiString(""));
}

TEST(MatchStreetNo, ComparesUnitAndNumberOnly) {
  EXPECT_TRUE(MatchStreetNo("5/23", "5 / 23"));
  EXPECT_FALSE(MatchStreetNo("23", "5/23"));
  EXPECT_TRUE(MatchStreetNo("UNIT 5 23", "FLAT 5/23"));  // leftovers are ignored
  EXPECT_TRUE(MatchStreetNo("23a", "23A"));
  EXPECT_FALSE(MatchStreetNo("23A", "23B"));
  EXPECT_TRUE(MatchStreetNo("", ""));
}

}  // namespace
}  // namespace Textloom
