/*
 * Pins down the street type and qualifier tables and the rows that typed texts lead to. The table
 * tests fix the stored spellings and row numbers, on which the expected numbers in the matching
 * tests rest. Those tests run lists of texts through exact search, guessing, the qualifier retry
 * and the pairwise comparison, and print the text or row that fails.
 */
#include "Textloom/StreetTypes.h"

#include <utility>

#include <gtest/gtest.h>

namespace Textloom {
namespace {

using Bytewell::AnsiString;

TEST(StreetTypeTables, HoldTheStoredTextsWordForWord) {
  // ASSERT rather than EXPECT, so that a table of another size ends the test before rows up to 48
  // are indexed.
  ASSERT_EQ(CAveRoadArray.size(), 49u);
  ASSERT_EQ(CAveRoadFullArray.size(), 49u);
  // A selection of rows: the repeated abbreviations, the blank row and the unusual spellings are
  // the ones a well-meant tidy-up would change.
  const std::pair<int, std::pair<const char16_t*, const char16_t*>> Rows[] = {
      {0, {u"AV", u"Avenue"}},     {2, {u"ST", u"Street"}},       {4, {u"CR", u"Cresent"}},
      {16, {u"CIRT", u"Circuit"}}, {28, {u"CIRT", u"Circuit"}},   {29, {u"CL", u"Close"}},
      {40, {u" ", u" "}},          {41, {u"CROSS", u"Crossing"}}, {44, {u"QD", u"Quarant"}},
      {47, {u"CT", u"Crt"}},       {48, {u"AV", u"Ave"}},
  };
  for (const auto& [Row, Texts] : Rows) {
    EXPECT_EQ(CAveRoadArray[Row], Texts.first) << Row;
    EXPECT_EQ(CAveRoadFullArray[Row], Texts.second) << Row;
  }
}

TEST(StreetTypeTables, QualifiersStartWithABlank) {
  ASSERT_EQ(CAveRoadQual.size(), 7u);
  ASSERT_EQ(CAveRoadFullQual.size(), 7u);
  EXPECT_EQ(CAveRoadQual[0], u" ");
  EXPECT_EQ(CAveRoadFullQual[0], u" ");
  EXPECT_EQ(CAveRoadQual[1], u" N");
  EXPECT_EQ(CAveRoadFullQual[1], u" North");
  EXPECT_EQ(CAveRoadQual[6], u" U");
  EXPECT_EQ(CAveRoadFullQual[6], u" Upper");
}

// One text with its expected row for each setting of Guess; -1 stands for no row.
struct TStreetCase {
  UnicodeString Text;
  int WithoutGuess;
  int WithGuess;
};

TEST(MatchRoadStreet, FindsTheFirstRowByAbbreviationOrWord) {
  // "CRESCENT" needs the guess because the word in row 4 is "Cresent". "Quadrant" fails both ways:
  // the word in row 44 is "Quarant", and nothing is guessed for Q.
  const TStreetCase Cases[] = {
      {u"", -1, -1},  // the blank row 40 is never matched
      {u"   ", -1, -1},     {u"st", 2, 2},        {u"Street", 2, 2},     {u" STREET\t", 2, 2},
      {u"avenue", 0, 0},    {u"Ave", 48, 48},     {u"CT", 3, 3},         {u"CRT", 47, 47},
      {u"Circuit", 16, 16}, {u"CRESCENT", -1, 4}, {u"Quadrant", -1, -1}, {u"QD", 44, 44},
      {u"Quarant", 44, 44},
  };
  for (const TStreetCase& Case : Cases) {
    EXPECT_EQ(MatchRoadStreet(Case.Text, false), Case.WithoutGuess)
        << Platform::UnicodeToUtf8(Case.Text);
    // Guessing must not disturb an exact match, so texts found without it expect the same row
    // here.
    EXPECT_EQ(MatchRoadStreet(Case.Text, true), Case.WithGuess)
        << Platform::UnicodeToUtf8(Case.Text);
  }
}

TEST(MatchRoadStreet, GuessesFromTheFirstLetters) {
  // Many entries come in pairs around a decision: "Circl" gives 27 but "Circ" -1, "Rou" 45 but
  // "Ro" -1, "Pont" 38 but "Pnt" -1. "CNR" is turned into the pair "CN", which has no row, and "S"
  // is too short to be guessed.
  const std::pair<UnicodeString, int> Cases[] = {
      {u"Aly", 22},    {u"Arcde", 23},    {u"Avnue", 0},      {u"Ax", -1},    {u"Bnd", 24},
      {u"Bend", 24},   {u"Blvd", 6},      {u"Boulevarde", 6}, {u"Cir", 27},   {u"Cirt", 16},
      {u"Circl", 27},  {u"Circuitt", 16}, {u"Circ", -1},      {u"Cirxx", -1}, {u"Cour", 3},
      {u"Ctt", 3},     {u"CRES", 4},      {u"Cls", 14},       {u"CNR", -1},   {u"Dve", 12},
      {u"Esplnd", 31}, {u"Fway", 36},     {u"Gardns", 37},    {u"Gd", 37},    {u"Glde", 19},
      {u"Grang", 20},  {u"Grnd", 21},     {u"Grou", 21},      {u"GROV", 11},  {u"Gro", -1},
      {u"Gr", -1},     {u"Htss", 43},     {u"Heigh", 43},     {u"Hiway", 9},  {u"Lne", -1},
      {u"Lan", 13},    {u"Lnk", -1},      {u"Lxk", -1},       {u"Lin", 7},    {u"Mew", 15},
      {u"Mtn", 42},    {u"Parde", 5},     {u"Plc", 8},        {u"Pnt", -1},   {u"Pont", 38},
      {u"Prom", 39},   {u"Rdd", 1},       {u"Ris", 17},       {u"Rnd", 45},   {u"Roa", 1},
      {u"Rou", 45},    {u"Ro", -1},       {u"Rte", -1},       {u"Slop", 46},  {u"Squ", 34},
      {u"Str", 2},     {u"Tce", 10},      {u"Terr", 10},      {u"Trk", 35},   {u"Walkway", 32},
      {u"Wynde", 33},  {u"S", -1},        {u"Xy", -1},
  };
  for (const auto& [Text, Row] : Cases)
    EXPECT_EQ(MatchRoadStreet(Text, true), Row) << Platform::UnicodeToUtf8(Text);
}

TEST(MatchRoadStreetQual, FindsQualifiersAndRetriesLongWordsByTheirFirstLetter) {
  // "NE" has two letters, too few for the retry, and so gives -1, whereas "Nth" is retried as "N".
  // "XYZ" is retried as "X" and still finds nothing.
  const std::pair<const char*, int> Cases[] = {
      {"n", 1},   {"North", 1}, {"NORTH", 1}, {"", 0},     {"   ", 0}, {"NE", -1},
      {"Nth", 1}, {"XYZ", -1},  {"s", 2},     {"East", 3}, {"w", 4},   {"Lower", 5},
      {"UPR", 6}, {"Upper", 6}, {"x", -1},    {"Sth.", 2},
  };
  for (const auto& [Text, Row] : Cases)
    EXPECT_EQ(MatchRoadStreetQual(AnsiString(Text)), Row) << Text;
}

TEST(MatchRoadStreetQual, ChangesAsciiLettersOnly) {
  // A no-break space is neither trimmed nor a letter: the text is no qualifier.
  EXPECT_EQ(MatchRoadStreetQual(AnsiString{0xA0, 'N'}), -1);
}

TEST(MatchStrAveTypes, ComparesRowsAndTheirWords) {
  // "St" matches by abbreviation and "Street" by word, both in row 2.
  EXPECT_TRUE(MatchStrAveTypes("St", "Street"));
  EXPECT_FALSE(MatchStrAveTypes("St", "Rd"));
  EXPECT_TRUE(MatchStrAveTypes("St", "Quadrant"));  // not recognised: may be the same
  // An empty text gives -1, which counts as a possible match.
  EXPECT_TRUE(MatchStrAveTypes("", "Rd"));
  // Rows 3 and 47 share the abbreviation CT, but their words "Court" and "Crt" differ, and the
  // words decide.
  EXPECT_FALSE(MatchStrAveTypes("Ct", "Crt"));
  EXPECT_TRUE(MatchStrAveTypes("Cirt", "Circuitt"));  // rows 16 and 16
  // "Cresent" is found exactly, "CRES" only by the guess for C followed by R.
  EXPECT_TRUE(MatchStrAveTypes("CRES", "Cresent"));   // guessed row 4
}

TEST(MatchStrAveTypes, TreatsRepeatedRowsWithTheSameWordAsOne) {
  // Rows 16 and 28 both hold CIRT / Circuit; MatchRoadStreet only ever gives the first, so
  // the word comparison is what would join them.
  EXPECT_EQ(CAveRoadFullArray[16], CAveRoadFullArray[28]);
  EXPECT_NE(CAveRoadFullArray[3], CAveRoadFullArray[47]);
}

}  // namespace
}  // namespace Textloom
