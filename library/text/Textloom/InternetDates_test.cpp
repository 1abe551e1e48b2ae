/*
 * Checks the internet date reader on texts that give a date-time and on texts that must give 0.
 */
#include "Textloom/InternetDates.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(InternetDateTime, ReadsTheDateAndTimeAndIgnoresTheZone) {
  using Platform::EncodeDate;
  using Platform::EncodeTime;
  // A date-time counts days, with the time as a fraction of one, so the two parts add up: 08:49:37
  // is 31777 of 86400 seconds.
  const Platform::TDateTime Expected = EncodeDate(1994, 11, 6) + EncodeTime(8, 49, 37, 0);
  EXPECT_DOUBLE_EQ(InternetDateTime(u"Sunday, 06-Nov-1994 08:49:37 GMT"), Expected);
  EXPECT_DOUBLE_EQ(InternetDateTime(u"Sun, 06-nov-1994 08:49:37"), Expected);
  EXPECT_DOUBLE_EQ(InternetDateTime(u"Sun, 06-Nov-1994 08:49:37 +0200"), Expected);
}

TEST(InternetDateTime, AnythingElseIsZero) {
  // A bad or absent time discards a good date as well: without a time field, StrToInt gets an
  // empty text and raises, and the reader returns 0.
  for (const char16_t* Text : {
           u"Sunday, 06 Nov 1994 08:49:37 GMT",  // date field not 11 characters
           u"Sunday, 6-Nov-1994 08:49:37 GMT",
           u"Sunday, 06-Xyz-1994 08:49:37 GMT",  // no month
           u"Sunday, 31-Feb-1994 08:49:37 GMT",
           u"Sunday, 06-Nov-1994 25:49:37 GMT",
           u"Sunday, 06-Nov-1994 08:4x:37 GMT",
           u"Sunday, 06-Nov-1994",  // no time
           u"",
       }) {
    EXPECT_EQ(InternetDateTime(Text), 0) << Platform::UnicodeToUtf8(Text);
  }
  EXPECT_EQ(InternetDateTime(nullptr), 0);
}

}  // namespace
}  // namespace Textloom
