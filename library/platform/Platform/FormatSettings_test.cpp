/*
 * Checks the named locale records, the choice of a default from the environment, and writing to
 * the process-wide record through the reference that FormatSettings() returns.
 */
#include "Platform/FormatSettings.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "PlatformTesting/ScopedEnvironment.h"

namespace Platform {
namespace {

TEST(FormatSettings, NamedLocalesCarryTheirSeparatorsAndPatterns) {
  const TFormatSettings US = TFormatSettings::Create(u"en-US");
  EXPECT_EQ(US.DecimalSeparator, u'.');
  EXPECT_EQ(US.ThousandSeparator, u',');
  EXPECT_EQ(US.TimeSeparator, u':');
  EXPECT_EQ(US.ShortDateFormat, u"M/d/yyyy");

  const TFormatSettings GB = TFormatSettings::Create(u"en-GB");
  EXPECT_EQ(GB.ShortDateFormat, u"dd/MM/yyyy");
  EXPECT_EQ(GB.DateSeparator, u'/');

  const TFormatSettings DE = TFormatSettings::Create(u"de-DE");
  EXPECT_EQ(DE.DecimalSeparator, u',');
  EXPECT_EQ(DE.ThousandSeparator, u'.');
  EXPECT_EQ(DE.DateSeparator, u'.');
  EXPECT_EQ(DE.LongMonthNames[2], u"M\u00E4rz");

  EXPECT_EQ(TFormatSettings::Create(u"xx-YY").ShortDateFormat, US.ShortDateFormat);
}

TEST(FormatSettings, DefaultLocaleComesFromTheEnvironment) {
  {
    // LC_ALL is the variable Create consults first, so LC_TIME and LANG on the test machine do not
    // matter.
    const PlatformTesting::TScopedEnvironment Australian("LC_ALL", "en_AU.UTF-8");
    EXPECT_EQ(TFormatSettings::Create().ShortDateFormat, u"d/MM/yyyy");
  }
  // "C" matches no built-in name and so ends in the US record.
  const PlatformTesting::TScopedEnvironment Plain("LC_ALL", "C");
  EXPECT_EQ(TFormatSettings::Create().ShortDateFormat, u"M/d/yyyy");
}

TEST(FormatSettings, ProcessWideSettingsCanBeChanged) {
  // Put back afterwards: the tests after this one in the process read them too.
  struct TRestore {
    // A copy rather than a reference, taken when Restore is constructed and so before the
    // assignment below; a reference would see the German values too.
    TFormatSettings Saved = FormatSettings();
    ~TRestore() { FormatSettings() = Saved; }
  } const Restore;
  FormatSettings() = TFormatSettings::Create(u"de-DE");
  EXPECT_EQ(FormatSettings().DecimalSeparator, u',');
  // Changing a single field through the reference must last until the next call.
  FormatSettings().TimeSeparator = u'.';
  EXPECT_EQ(FormatSettings().TimeSeparator, u'.');
}

}  // namespace
}  // namespace Platform
