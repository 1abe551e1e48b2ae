/*
 * Checks the title columns against literal texts and then the routines that search them. The
 * lookup tests run tables of titles with expected row numbers, with and without guessing, and the
 * tests of the wrappers rely on the same rows. Since row numbers are written out as literals,
 * inserting or moving a row of the table means renumbering the expectations here.
 */
#include "Textloom/Titles.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(TitleTable, HoldsTheStoredTextsWordForWord) {
  // An ASSERT, not an EXPECT: the indexing below must not go on if the size is wrong.
  ASSERT_EQ(CNameHonerificArray.size(), 32u);
  EXPECT_EQ(CNameHonerificArray[0], u"MR");
  EXPECT_EQ(CNameHonerificArrayFull[0], u"Mister");
  EXPECT_EQ(CNameHonerificArrayWithFullName[0], u"Mr.");
  EXPECT_EQ(CNameHonerificArrayFormalAddress[0], u"Mr");

  EXPECT_EQ(CNameHonerificArray[5], u"MLLE");
  EXPECT_EQ(CNameHonerificArrayFull[5], u"Mademoiselle ");  // the trailing blank is stored
  EXPECT_EQ(CNameHonerificArrayWithFullName[5], u"Mlle.");

  EXPECT_EQ(CNameHonerificArray[9], u"MMES");
  EXPECT_EQ(CNameHonerificArrayWithFullName[9], u"Mmes.");
  EXPECT_EQ(CNameHonerificArrayFormalAddress[9], u"Mmes");

  EXPECT_EQ(CNameHonerificArray[12], u"HON");
  EXPECT_EQ(CNameHonerificArrayFormalAddress[12], u"The Honorable");

  // Row 27 is the one abbreviation with a blank inside, which trimming must leave alone.
  EXPECT_EQ(CNameHonerificArray[27], u"LT COL");
  EXPECT_EQ(CNameHonerificArrayFull[27], u"Lieutenant Colonel");
  EXPECT_EQ(CNameHonerificArrayWithFullName[27], u"Lt. Col.");

  EXPECT_EQ(CNameHonerificArray[31], u"PASTOR");
  EXPECT_EQ(CNameHonerificArrayFormalAddress[31], u"Pastor");
}

TEST(TitleTable, PickListHoldsThe38TitlesInDisplayOrder) {
  ASSERT_EQ(CNameHonerificArrayForUnSortedComboBox.size(), 38u);
  EXPECT_EQ(CNameHonerificArrayForUnSortedComboBox[0], u"Mr");
  EXPECT_EQ(CNameHonerificArrayForUnSortedComboBox[4], u"Master");
  EXPECT_EQ(CNameHonerificArrayForUnSortedComboBox[13], u"Mademoiselle");
  EXPECT_EQ(CNameHonerificArrayForUnSortedComboBox[33], u"Lieutenant Colonel");
  EXPECT_EQ(CNameHonerificArrayForUnSortedComboBox[37], u"Pastor");
}

// Also shows that no earlier row catches an abbreviation through its written-out form, since
// FindRow stops at the first match.
TEST(TitleTable, EveryAbbreviationFindsItsOwnRow) {
  for (int Row = 0; Row < CHonerificCount; ++Row)
    EXPECT_EQ(HonerificIndex(CNameHonerificArray[Row], false), Row) << Row;
}

// One title with the rows expected for both settings of Guess; -1 stands for no match.
struct TTitleCase {
  UnicodeString Title;
  int WithoutGuess;
  int WithGuess;
};

TEST(HonerificIndex, FindsTitlesByAbbreviationOrWrittenForm) {
  // Where the first number is a row, the second is the same, because a guess is made after a
  // failed search alone. "Cpt" misses the table, and its third letter T leads to CAPT, row 24.
  const TTitleCase Cases[] = {
      {u"Dr.", 10, 10},      {u"doctor", 10, 10},
      {u"  D.R.  ", 10, 10}, {u"Lieutenant Colonel", 27, 27},
      {u"Lt. Col.", 27, 27}, {u"Captain", 24, 24},
      {u"Private", 18, 18},  {u"mademoiselle", -1, 5},  // the stored written form ends in a blank
      {u"Ms.", 4, 4},        {u"M.", 7, 7},
      {u"Cpt", -1, 24},      {u"Priv", -1, 18},
      {u"", -1, -1},         {u" . ", -1, -1},
      {u"Xyz", -1, -1},
  };
  for (const TTitleCase& Case : Cases) {
    EXPECT_EQ(HonerificIndex(Case.Title, false), Case.WithoutGuess)
        << Platform::UnicodeToUtf8(Case.Title);
    EXPECT_EQ(HonerificIndex(Case.Title, true), Case.WithGuess)
        << Platform::UnicodeToUtf8(Case.Title);
  }
}

TEST(HonerificIndex, GuessesFromFirstLettersAndLength) {
  // Most entries miss the table and run through a branch of the guess; some, such as "Cpl", "Maj"
  // and "Mister", are found directly and show that guessing does not disturb them. "Col.x" becomes
  // "COLX", whose fourth letter X fits no title, so it gives -1 despite beginning like COL.
  // "Mistrs" has six letters and ends in S, giving MRS, row 2. The last entries reach the branches
  // that make no guess: "Lxy" fails on its third letter, "Mx" on its length and "Quack" on its
  // first letter.
  const std::pair<UnicodeString, int> Cases[] = {
      {u"Admrl", 22},        {u"Bro", 17},        {u"Comr", 25},          {u"Colo", 28},
      {u"Corp", 19},         {u"Capp", 24},       {u"Cmd", 25},           {u"Col.x", -1},
      {u"Cpl", 19},          {u"Dok", 10},        {u"Ensgn", 21},         {u"Fthr", 14},
      {u"Hnrbl", 12},        {u"Theon", 12},      {u"Ingenieur", 30},     {u"L", 26},
      {u"Lieut", 26},        {u"Lt Colonel", 27}, {u"Lieutenant Xc", 27}, {u"Mesdames", 9},
      {u"Mademoiselles", 5}, {u"Monsignr", 15},   {u"Mistrs", 2},         {u"Misters", 8},
      {u"Madame", 6},        {u"Mdmslo", 5},      {u"Marter", 1},         {u"Mister", 0},
      {u"Mdem", 6},          {u"Msgnr", 15},      {u"Maj", 23},           {u"Mll", 5},
      {u"Prvt", 18},         {u"Proff", 11},      {u"Pastr", 31},         {u"Revd", 13},
      {u"Sis", 16},          {u"Cx", -1},         {u"Lxy", -1},           {u"Mx", -1},
      {u"Mxyzwv", -1},       {u"Px", -1},         {u"Quack", -1},
  };
  for (const auto& [Title, Row] : Cases)
    EXPECT_EQ(HonerificIndex(Title, true), Row) << Platform::UnicodeToUtf8(Title);
}

TEST(HonerificIndex, ChangesAsciiLettersOnly) {
  // "dr" with a no-break space inside is no title: the space is neither trimmed nor folded.
  EXPECT_EQ(HonerificIndex(u"d\u00A0r", false), -1);
  // The no-break space stands at the start here, where an ordinary blank would have been trimmed.
  EXPECT_EQ(HonerificIndex(u"\u00A0dr", false), -1);
}

TEST(FormalAddressHonerfic, GivesTheFormalFormOrNothing) {
  EXPECT_EQ(FormalAddressHonerfic(u"dr"), u"Doctor");
  // The stop is removed, HON is found at row 12, and the answer is read from the formal column of
  // that row.
  EXPECT_EQ(FormalAddressHonerfic(u"Hon."), u"The Honorable");
  EXPECT_EQ(FormalAddressHonerfic(u"Priv"), u"Private");  // guessed
  // No title in the guess begins with Q, so the row is -1 and the result is empty.
  EXPECT_EQ(FormalAddressHonerfic(u"Quack"), u"");
  EXPECT_EQ(FormalAddressHonerfic(u""), u"");
}

TEST(DbHonerific, GivesTheStoredAbbreviationOrNothing) {
  // Found through the written-out column, answered from the abbreviation column.
  EXPECT_EQ(DbHonerific(u"Mister"), u"MR");
  EXPECT_EQ(DbHonerific(u"Lieutenant Colonel"), u"LT COL");
  EXPECT_EQ(DbHonerific(u"mademoiselle"), u"MLLE");  // guessed
  EXPECT_EQ(DbHonerific(u"Quack"), u"");
}

TEST(HonerificIsMale, FollowsTheTablesMaleColumnWithoutGuessing) {
  // Neighbouring rows differ: Sgt is row 20 with false, Cpl row 19 with true, so a column shifted
  // by one place would fail here.
  EXPECT_FALSE(HonerificIsMale(u"Sgt"));
  EXPECT_TRUE(HonerificIsMale(u"Cpl"));
  EXPECT_TRUE(HonerificIsMale(u"Mr."));
  EXPECT_FALSE(HonerificIsMale(u"Mrs"));
  EXPECT_FALSE(HonerificIsMale(u"Dr"));
  EXPECT_TRUE(HonerificIsMale(u"Lt Col"));
  EXPECT_FALSE(HonerificIsMale(u"Pastor"));
  EXPECT_FALSE(HonerificIsMale(u"Quack"));
  EXPECT_FALSE(HonerificIsMale(u"Priv"));  // a guess would say Private; no guessing here
  EXPECT_FALSE(HonerificIsMale(u""));
  int Males = 0;
  // Each abbreviation finds its own row, so this counts the true entries of the whole column: 3,
  // 5, 5 and 6 in its four lines of eight, 19 together.
  for (int Row = 0; Row < CHonerificCount; ++Row)
    if (HonerificIsMale(CNameHonerificArray[Row])) ++Males;
  EXPECT_EQ(Males, 19);
}

}  // namespace
}  // namespace Textloom
