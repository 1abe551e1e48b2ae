/*
 * Checks the header that both StrCodeInfo overloads report, for byte strings, for UTF-16 text and
 * for empty strings.
 */
#include "Glyphkit/StrCodeInfo.h"

#include <gtest/gtest.h>

namespace Glyphkit {
namespace {

TEST(StrCodeInfo, DescribesByteAndWideStrings) {
  const StrCodeInfoRec Bytes = StrCodeInfo(AnsiString("abc"));
  EXPECT_EQ(Bytes.CodePage, 0);
  EXPECT_EQ(Bytes.ElementLength, 1);
  EXPECT_EQ(Bytes.Length, 3);
  const StrCodeInfoRec Wide = StrCodeInfo(UnicodeString(u"ab"));
  EXPECT_EQ(Wide.CodePage, 1200);
  EXPECT_EQ(Wide.ElementLength, 2);
  EXPECT_EQ(Wide.Length, 2);
  // An empty string loses its kind: the wide one too reports code page 0 here, not 1200.
  for (const StrCodeInfoRec& Empty : {StrCodeInfo(AnsiString()), StrCodeInfo(UnicodeString())}) {
    EXPECT_EQ(Empty.CodePage, NullStrCodeInfo.CodePage);
    EXPECT_EQ(Empty.ElementLength, 0);
    EXPECT_EQ(Empty.RefCount, 0);
    EXPECT_EQ(Empty.Length, 0);
  }
}

}  // namespace
}  // namespace Glyphkit
