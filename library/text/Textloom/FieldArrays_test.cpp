/*
 * Covers the length rule of GetFields, its quoting and trimming, and the independence of other
 * handles on the array.
 */
#include "Textloom/FieldArrays.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

using Bytewell::AnsiString;
using Rowmill::TArrayOfAnsiStrings;
using Rowmill::TArrayOfUnicodeStrings;

TEST(GetFields, NeverShortensTheArrayPassedIn) {
  TArrayOfUnicodeStrings Fields;
  Fields.SetLength(5);
  GetFields(Fields, u"a,b", u',', false, false);
  EXPECT_EQ(Fields, (TArrayOfUnicodeStrings{u"a", u"b", u"", u"", u""}));

  TArrayOfAnsiStrings Bytes;
  Bytes.SetLength(5);
  GetFields(Bytes, AnsiString("a,b"), ',', false, false);
  EXPECT_EQ(Bytes, (TArrayOfAnsiStrings{"a", "b", "", "", ""}));
}

TEST(GetFields, AnArrayTooShortGrowsToTheFields) {
  TArrayOfUnicodeStrings Fields{u"old"};
  // The last field is a lone blank that trims to nothing, yet it is kept, so one old entry grows
  // to four.
  GetFields(Fields, u" a ;\"b;c\"; ;", u';', true, true);
  EXPECT_EQ(Fields, (TArrayOfUnicodeStrings{u"a", u"b;c", u"", u""}));

  TArrayOfUnicodeStrings Plain;
  // With Quoted off, the separator inside the quotes splits too and the quotes stay in the fields.
  GetFields(Plain, u" a ;\"b;c\"", u';', false, false);
  EXPECT_EQ(Plain, (TArrayOfUnicodeStrings{u" a ", u"\"b", u"c\""}));

  TArrayOfAnsiStrings Bytes;
  GetFields(Bytes, AnsiString(""), ',', false, false);
  // An empty text gives no fields at all, not one empty field.
  EXPECT_EQ(Bytes.Length(), 0);
}

TEST(GetFields, OtherHandlesOnTheOldArrayKeepTheirFields) {
  TArrayOfUnicodeStrings Fields{u"x", u"y", u"z"};
  const TArrayOfUnicodeStrings Kept = Fields;
  GetFields(Fields, u"a", u',', false, false);
  EXPECT_EQ(Fields, (TArrayOfUnicodeStrings{u"a", u"", u""}));
  EXPECT_EQ(Kept, (TArrayOfUnicodeStrings{u"x", u"y", u"z"}));
}

}  // namespace
}  // namespace Textloom
