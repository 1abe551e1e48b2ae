/*
 * Runs plausible and implausible addresses through the shape test, with its length limits and
 * bracket rule.
 */
#include "Textloom/EmailAddresses.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(EmailAddresses, Plausible) {
  for (const UnicodeString& Address :
       {UnicodeString(u"a@b.c"), UnicodeString(u"joe.bloggs@example.com"),
        UnicodeString(u"Joe Bloggs <joe@example.com>"), UnicodeString(u"a.b@c.d")}) {
    EXPECT_TRUE(ValidEmailAddress(Address)) << Platform::UnicodeToUtf8(Address);
  }
}

TEST(EmailAddresses, Implausible) {
  // 4 characters plus 95 make 99; the extra "c" added in the list below makes 100, which is
  // refused.
  const UnicodeString Long = u"a@b." + UnicodeString(95, u'c');  // 99 is the longest
  EXPECT_TRUE(ValidEmailAddress(Long));
  // "a.b@cd" fails because its only dot comes before the '@'.
  for (const UnicodeString& Address :
       {UnicodeString(u"a@"), UnicodeString(u""), UnicodeString(u"a@b c.d"),
        UnicodeString(u"a@bcd"), UnicodeString(u"a.b@cd"), UnicodeString(u"Joe <a@b.c"),
        UnicodeString(u"ab.cd"), UnicodeString(u"<a@b.c d>"), Long + u"c"}) {
    EXPECT_FALSE(ValidEmailAddress(Address)) << Platform::UnicodeToUtf8(Address);
  }
}

}  // namespace
}  // namespace Textloom
