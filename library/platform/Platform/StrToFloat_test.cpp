/*
 * Runs TryStrToFloat over accepted and refused texts under en-US and de-DE settings, then checks
 * the message of the exception StrToFloat raises.
 */
#include "Platform/StrToFloat.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/PlatformText.h"

namespace Platform {
namespace {

TEST(StrToFloat, ReadsNumbersWithTheSettingsDecimalSeparator) {
  const TFormatSettings US = TFormatSettings::Create(u"en-US");
  const TFormatSettings DE = TFormatSettings::Create(u"de-DE");
  struct TCase {
    std::u16string Text;
    // Chooses the settings: the comma in "1234,56" is a decimal separator under de-DE, while the
    // one in "1,234.5" is refused under en-US.
    bool German;
    double Expected;
  };
  const TCase Cases[] = {
      {u"1234.56", false, 1234.56}, {u" -12 ", false, -12},
      {u"+.5", false, 0.5},         {u"5.", false, 5},
      {u"1e3", false, 1000},        {u"2.5E-1", false, 0.25},
      {u"1234,56", true, 1234.56},  {u"-,25", true, -0.25},
  };
  for (const TCase& Case : Cases) {
    double Value = -1;
    EXPECT_TRUE(TryStrToFloat(Case.Text, Value, Case.German ? DE : US)) << UnicodeToUtf8(Case.Text);
    EXPECT_DOUBLE_EQ(Value, Case.Expected) << UnicodeToUtf8(Case.Text);
  }
}

TEST(StrToFloat, RefusesWhatIsNotANumber) {
  const TFormatSettings US = TFormatSettings::Create(u"en-US");
  // "1e" lacks exponent digits and "e5" lacks digits before the exponent; "1e999" is well formed
  // but too large for a double.
  for (const char16_t* Text :
       {u"", u"-", u".", u"-.", u"1,234.5", u"1.2.3", u"1e", u"e5", u"12a", u"1e999", u"$5"}) {
    // A refused text must leave this 7 in place.
    double Value = 7;
    EXPECT_FALSE(TryStrToFloat(Text, Value, US)) << UnicodeToUtf8(Text);
    EXPECT_EQ(Value, 7);
  }
  try {
    StrToFloat(u"-", US);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'-' is not a valid floating point value");
  }
}

}  // namespace
}  // namespace Platform
