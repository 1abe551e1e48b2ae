/*
 * Checks the lookup on one pair of lists, where Values is one entry shorter than Keys, and then
 * with each list missing in turn.
 */
#include "Textloom/ValueLookup.h"

#include <gtest/gtest.h>

#include "Platform/TStringList.h"

namespace Textloom {
namespace {

using Bytewell::AnsiString;

TEST(ReadValueFrmTStrings, LooksTheKeyUpInTheParallelList) {
  Platform::TStringList Keys;
  Platform::TStringList Values;
  Keys.Add(u"name");
  Keys.Add(u"city");
  Keys.Add(u"zip");
  Values.Add(u"Ann");
  // "zip" sits at position 2 while the values end at position 1, so the key is found but has
  // nothing to return.
  Values.Add(u"Perth");
  EXPECT_EQ(ReadValueFrmTStrings(&Values, &Keys, "city"), AnsiString("Perth"));
  EXPECT_EQ(ReadValueFrmTStrings(&Values, &Keys, "name"), AnsiString("Ann"));
  // The key's position lies past the end of the values.
  EXPECT_EQ(ReadValueFrmTStrings(&Values, &Keys, "zip"), AnsiString());
  EXPECT_EQ(ReadValueFrmTStrings(&Values, &Keys, "street"), AnsiString());
  EXPECT_EQ(ReadValueFrmTStrings(&Values, &Keys, ""), AnsiString());
  EXPECT_EQ(ReadValueFrmTStrings(nullptr, &Keys, "city"), AnsiString());
  EXPECT_EQ(ReadValueFrmTStrings(&Values, nullptr, "city"), AnsiString());
}

}  // namespace
}  // namespace Textloom
