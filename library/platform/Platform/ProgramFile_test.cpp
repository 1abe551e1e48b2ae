/*
 * Checks the program's path and version, and the system's error texts, against values known from
 * outside the code under test.
 */
#include "Platform/ProgramFile.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "Platform/SystemErrorText.h"

namespace Platform {
namespace {

TEST(ProgramFile, IsTheRunningExecutableAndCarriesTheProjectVersion) {
  // The test runner names the test program it started.
  const char* Expected = std::getenv("KV_TEST_PROGRAM");
  ASSERT_NE(Expected, nullptr);
  EXPECT_EQ(ProgramFilePath(), Utf8ToUnicode(Expected));

  const UnicodeString Version = ProgramBuildVersion();
  EXPECT_FALSE(Version.empty());
  // Only digits and dots pass: 1.0.0 does, 1.0.0-rc1 would not.
  EXPECT_EQ(Version.find_first_not_of(u"0123456789."), UnicodeString::npos);
}

TEST(SystemErrorText, GivesTheSystemMessageForANumber) {
  EXPECT_EQ(SysErrorMessage(2), "No such file or directory");
  EXPECT_EQ(SysErrorMessage(13), "Permission denied");
  // An unassigned number still yields a text, with the number in it.
  EXPECT_EQ(SysErrorMessage(99999), "Unknown error 99999");
  errno = 2;
  EXPECT_EQ(GetLastOSError(), 2);
}

}  // namespace
}  // namespace Platform
