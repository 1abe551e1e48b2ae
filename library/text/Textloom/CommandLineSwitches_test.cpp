/*
 * Reads switch values from sample command lines: present, absent, with the key in the wrong case,
 * empty before a blank or at the end, and of the greatest length and one byte more.
 */
#include "Textloom/CommandLineSwitches.h"

#include <string>

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(CommandLineSwitches, ValueRunsToTheNextBlank) {
  EXPECT_EQ(RecoverCommandLineValuePair('u', "prog /u:alice /p:x"), AnsiString("alice"));
  EXPECT_EQ(RecoverCommandLineValuePair('p', "prog /u:alice /p:x"), AnsiString("x"));
  EXPECT_EQ(RecoverCommandLineValuePair('q', "prog /u:alice /p:x"), AnsiString());
  EXPECT_EQ(RecoverCommandLineValuePair('U', "prog /u:alice"), AnsiString());
  EXPECT_EQ(RecoverCommandLineValuePair('u', "prog /u: x"), AnsiString());
  EXPECT_EQ(RecoverCommandLineValuePair('u', "/u:"), AnsiString());
  EXPECT_EQ(RecoverCommandLineValuePair('u', ""), AnsiString());
}

TEST(CommandLineSwitches, LongValuesReadAsEmpty) {
  const std::string Longest(MaxCommandLineValueLength, 'v');
  EXPECT_EQ(RecoverCommandLineValuePair('f', AnsiString(std::string_view("/f:" + Longest))),
            AnsiString(std::string_view(Longest)));
  // 256 bytes is one over the limit, and the result is empty rather than the first 255 bytes.
  EXPECT_EQ(RecoverCommandLineValuePair('f', AnsiString(std::string_view("/f:" + Longest + "v"))),
            AnsiString());
}

}  // namespace
}  // namespace Textloom
