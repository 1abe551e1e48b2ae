/*
 * Runs a table of entries through the check and compares the rewritten text, the message and the
 * result. Reading real numbers depends on process-wide format settings, so each test sets its
 * locale first; the setting stays in force after the test.
 */
#include "UiSeam/VerifyData.h"

#include <gtest/gtest.h>

#include "Platform/FormatSettings.h"

namespace UiSeam {
namespace {

struct TVerifyCase {
  const char16_t* Entry;
  TDataDlgVerifyTypes Type;
  int MinLength;
  int MaxLength;
  const char16_t* Text;   // the entry afterwards
  const char16_t* Error;  // "" when accepted
};

void Check(const TVerifyCase& Case) {
  UnicodeString Text = Case.Entry;
  // Starts with a text so that an accepted entry proves the old message is cleared.
  UnicodeString Error = u"left over";
  const bool Accepted = VerifyData(Text, Case.Type, Case.MinLength, Case.MaxLength, Error);
  // A UTF-8 copy of the entry, added to each expectation to tell which case failed.
  const std::string Entry = Platform::UnicodeToUtf8(Case.Entry);
  EXPECT_EQ(Text, Case.Text) << Entry;
  EXPECT_EQ(Error, Case.Error) << Entry;
  // Holds the result to the message: true exactly when no message is left.
  EXPECT_EQ(Accepted, Error.empty()) << Entry;
}

TEST(VerifyData, TrimsChecksLengthsAndReadsEachType) {
  Platform::FormatSettings() = Platform::TFormatSettings::Create(u"en-US");
  // "  abc  " passes limits of 3 and 3 because it is trimmed from 7 to 3 first. "123456" is a good
  // integer, so its length message survives, while "abcdef" as an integer has its length message
  // replaced.
  const TVerifyCase Cases[] = {
      {u" 42 ", dtInteger, 0, 0, u"42", u""},
      {u"4x", dtInteger, 0, 0, u"4x", u"Entry must be an Integer"},
      {u"-7", dtInteger, 0, 0, u"-7", u""},
      {u"", dtInteger, 0, 0, u"", u"Entry must be an Integer"},
      {u"  any thing ", dtText, 0, 0, u"any thing", u""},
      {u"ab", dtText, 3, 0, u"ab", u"Entry must be at least 3 long"},
      {u"  abc  ", dtText, 3, 3, u"abc", u""},
      {u"abcdef", dtText, 0, 4, u"abcdef", u"Entry must be no more than 4 long"},
      {u"MiXed 1", dtUppercase, 0, 0, u"MIXED 1", u""},
      {u"MiXed 1", dtLwrcase, 0, 0, u"mixed 1", u""},
      {u"1.5", dtReal, 0, 0, u"1.5", u""},
      {u"-2e3", dtReal, 0, 0, u"-2e3", u""},
      {u"1,5", dtReal, 0, 0, u"1,5", u"Entry must be a Number (Floating Point Real)"},
      {u"1234.5", dtDollar, 0, 0, u"$1,234.50", u""},
      {u"no digits", dtDollar, 0, 0, u"$0.00", u""},
      {u"-", dtDollar, 0, 0, u"-", u"Entry must be a Dollar Value"},
      // A later message replaces an earlier one.
      {u"abcdef", dtInteger, 0, 4, u"abcdef", u"Entry must be an Integer"},
      {u"a", dtText, 2, 0, u"a", u"Entry must be at least 2 long"},
      {u"123456", dtInteger, 2, 4, u"123456", u"Entry must be no more than 4 long"},
  };
  for (const TVerifyCase& Case : Cases) Check(Case);
}

TEST(VerifyData, RealNumbersReadInTheUsersLocale) {
  // A decimal comma swaps the outcomes of the first test: "1,5" is now a number and "1.5" is not.
  Platform::FormatSettings() = Platform::TFormatSettings::Create(u"de-DE");
  Check({u"1,5", dtReal, 0, 0, u"1,5", u""});
  Check({u"1.5", dtReal, 0, 0, u"1.5", u"Entry must be a Number (Floating Point Real)"});
}

}  // namespace
}  // namespace UiSeam
