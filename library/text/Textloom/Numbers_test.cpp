/*
 * Checks the number readers mostly against tables of texts and expected results. The two cursor
 * readers run over UTF-16 and byte text with one shared list of steps, so both forms must agree on
 * each piece taken and on where the cursor then stands. The other readers and the comparison are
 * checked by their return values alone. ExtractTime depends on the process-wide format settings,
 * so its test sets them before the first call.
 */
#include "Textloom/Numbers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/DateTime.h"
#include "Platform/Exception.h"
#include "Platform/FormatSettings.h"
#include "Textloom/TwinCursorTesting.h"

namespace Textloom {
namespace {

using Testing::RunAnsi;
using Testing::RunWide;
using Testing::TStep;
using Steps = std::vector<TStep>;

TEST(ExtractNumberChars, BothFormsTakeTheNextRunOfNumericCharacters) {
  struct TCase {
    std::string Text;
    bool Flag;
    int Calls;
    // One step per call: the text taken and the cursor's offset afterwards, -1 for nil. With the
    // flag, "ab-1.5cd+2" gives "-1.5" and stops at 6, then "+2" uses up the text, and a further
    // call on the nil cursor gives "". Without it the sign and the point only separate, so "1"
    // stops at 4 and "5" at 6.
    Steps Expected;
  };
  const TCase Cases[] = {
      {"ab-1.5cd+2", true, 3, {{"-1.5", 6}, {"+2", -1}, {"", -1}}},
      {"ab-1.5cd+2", false, 2, {{"1", 4}, {"5", 6}}},
      {"abc", true, 1, {{"", -1}}},
      {"12", false, 1, {{"12", -1}}},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(RunWide(Case.Text, Case.Calls,
                      [&](PWideChar& P) { return ExtractNumberChars(P, Case.Flag); }),
              Case.Expected)
        << Case.Text;
    EXPECT_EQ(RunAnsi(Case.Text, Case.Calls,
                      [&](PAnsiChar& P) { return ExtractNumberChars(P, Case.Flag); }),
              Case.Expected)
        << Case.Text;
  }
}

TEST(ExtractNumber, BothFormsReadTheNextRunOfDigits) {
  struct TCase {
    std::string Text;
    int Calls;
    Steps Expected;  // the number as text
  };
  // The minus is skipped like any other separator, so "v-1.20.3" reads as 1, 20 and 3. The last
  // case is the largest value a signed 32-bit result can hold.
  const TCase Cases[] = {
      {"abc", 1, {{"0", -1}}},
      {"a12b", 1, {{"12", 3}}},
      {"v-1.20.3", 3, {{"1", 3}, {"20", 6}, {"3", -1}}},
      {"2147483647", 1, {{"2147483647", -1}}},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(RunWide(Case.Text, Case.Calls,
                      [](PWideChar& P) { return Platform::IntToStr(ExtractNumber(P)); }),
              Case.Expected)
        << Case.Text;
    EXPECT_EQ(RunAnsi(Case.Text, Case.Calls,
                      [](PAnsiChar& P) { return Platform::IntToStr(ExtractNumber(P)); }),
              Case.Expected)
        << Case.Text;
  }
}

TEST(ExtractNumber, ARunBeyondTheIntegerRangeRaisesAfterTheCursorMoved) {
  const UnicodeString Wide = u"x2147483648y";
  PWideChar W = Wide.c_str();
  EXPECT_THROW(ExtractNumber(W), Platform::EConvertError);
  // The run is passed before it is converted: one x and ten digits put the cursor on the y at
  // offset 11.
  EXPECT_EQ(W, Wide.c_str() + 11);
  const AnsiString Bytes = "x2147483648y";
  PAnsiChar A(Bytes);
  EXPECT_THROW(ExtractNumber(A), Platform::EConvertError);
  EXPECT_EQ(A - PAnsiChar(Bytes), 11);
  PWideChar Nil = nullptr;
  EXPECT_EQ(ExtractNumber(Nil), 0);
}

TEST(CompareSeparatedNumbers, ComparesRunsOfDigitsInOrder) {
  struct TCase {
    const char16_t* A;
    const char16_t* B;
    int Expected;
  };
  // A text ending in a digit turns its cursor nil with that run, which stops the comparison: "1.2"
  // equals "1.2.3". In "1.2a" the cursor still stands on the a, so one more round compares an
  // empty run with "3" and gives -1.
  for (const TCase& Case : {
           TCase{u"1.10", u"1.9", 1},
           TCase{u"1.9", u"1.10", -1},
           TCase{u"1.2", u"1.2.3", 0},
           TCase{u"", u"x", 0},
           TCase{u"", u"3", -1},
           TCase{u"3", u"", 1},
           TCase{u"x", u"", 0},
           TCase{u"abc", u"abd", 0},
           TCase{u"12A", u"12B", 0},
           TCase{u"007", u"7", 0},
           TCase{u"1.2a", u"1.2.3", -1},
           TCase{u"10/4", u"10-5", -1},
           // Runs beyond any integer type compare by value instead of failing.
           TCase{u"1.99999999999999999999", u"1.100000000000000000000", -1},
           TCase{u"1.100000000000000000000", u"1.99999999999999999999", 1},
       }) {
    EXPECT_EQ(CompareSeparatedNumbers(Case.A, Case.B), Case.Expected)
        << Testing::Ascii(UnicodeString(Case.A)) << " vs " << Testing::Ascii(UnicodeString(Case.B));
  }
}

TEST(ExtractInt, ReadsTheNumberAtTheFront) {
  struct TCase {
    const char16_t* Text;
    std::int32_t Int;
    double Real;
    std::int32_t Front;
  };
  // The same text can stop the integer and the real reading at different places: in "1e3x" the
  // integer ends before the e and gives 1, while the real takes the exponent and gives 1000.
  for (const TCase& Case : {
           TCase{u"12abc", 12, 12, 12},
           TCase{u"3.5 kg", 3, 3.5, 3},
           TCase{u"abc", 0, 0, 0},
           TCase{u"", 0, 0, 0},
           TCase{u" -42", -42, -42, -42},
           TCase{u"1e3x", 1, 1000, 1},
           TCase{u"-", 0, 0, 0},
       }) {
    const UnicodeString Text = Case.Text;
    EXPECT_EQ(ExtractInt(Text), Case.Int) << Testing::Ascii(Text);
    EXPECT_DOUBLE_EQ(ExtractReal(Text), Case.Real) << Testing::Ascii(Text);
    EXPECT_EQ(FrontInteger(Text), Case.Front) << Testing::Ascii(Text);
  }
  // More than 255 characters after the number: the second reading still stops, and its value
  // (the number before the stop) is the result.
  const UnicodeString Long = u"12" + UnicodeString(300, u'x');
  // The first reading stops at position 3 and 255 of the 300 x's are erased; the 45 left stop the
  // second reading at the same place, with 12 already read.
  EXPECT_EQ(ExtractInt(Long), 12);
  EXPECT_DOUBLE_EQ(ExtractReal(u"2.5" + UnicodeString(300, u'x')), 2.5);
}

TEST(ExtractTime, DropsTheDateBeforeTheTime) {
  Platform::FormatSettings() = Platform::TFormatSettings::Create(u"en-GB");
  const double HalfPastTen = Platform::EncodeTime(10, 30, 0, 0);
  EXPECT_DOUBLE_EQ(ExtractTime(u"12/05/2020 10:30", -1), HalfPastTen);
  EXPECT_DOUBLE_EQ(ExtractTime(u"10:30", -1), HalfPastTen);
  EXPECT_EQ(ExtractTime(u"noon", -1), -1);
  // From position 4 on the date is dropped; before it the text is read as it is.
  EXPECT_DOUBLE_EQ(ExtractTime(u"1 2:30", -1), Platform::EncodeTime(2, 30, 0, 0));
  // The colon stands at position 3, so nothing is dropped and the whole text fails to read as a
  // time, which gives the default.
  EXPECT_EQ(ExtractTime(u"a :30", -1), -1);
  Platform::FormatSettings().TimeSeparator = u'.';
  // The point at position 7 is now the separator, and the blank at position 4 cuts off "Mon ".
  EXPECT_DOUBLE_EQ(ExtractTime(u"Mon 10.30", -1), HalfPastTen);
}

}  // namespace
}  // namespace Textloom
