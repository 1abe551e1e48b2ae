#include "KVTMSPickwell/KVTMSPickwell.h"

#include <gtest/gtest.h>

#include "Platform/FormatSettings.h"

namespace KVTMSPickwell {
namespace {

TEST(KVTMSPickwell, AnswersTheCurrentLocalesValuesAtEachCall) {
  // Each case runs in its own process, so changing the process's locale here touches no
  // other test.
  Platform::FormatSettings() = Platform::TFormatSettings::Create(u"de-DE");
  EXPECT_EQ(DecimalSeparator(), u',');
  EXPECT_EQ(DateSeparator(), u'.');
  EXPECT_EQ(ThousandSeparator(), u'.');
  EXPECT_EQ(TimeSeparator(), u':');
  EXPECT_EQ(ShortDateFormat(), u"dd.MM.yyyy");
  EXPECT_EQ(ShortTimeFormat(), u"HH:mm");
  EXPECT_EQ(LongTimeFormat(), u"HH:mm:ss");

  Platform::FormatSettings() = Platform::TFormatSettings::Create(u"en-US");
  EXPECT_EQ(DecimalSeparator(), u'.');
  EXPECT_EQ(DateSeparator(), u'/');
  EXPECT_EQ(ThousandSeparator(), u',');
  EXPECT_EQ(ShortDateFormat(), u"M/d/yyyy");
}

}  // namespace
}  // namespace KVTMSPickwell
