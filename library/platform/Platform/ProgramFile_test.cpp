#include "Platform/ProgramFile.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"

namespace {

using Platform::ProgramFileName;
using Platform::SetProgramFileName;
using Platform::UnicodeString;

TEST(ProgramFile, NamesTheRunningProgramUntilSetElsewhere) {
  const UnicodeString Running = ProgramFileName();
  EXPECT_TRUE(Platform::FileExists(Running));
  // ctest names the test program it runs (its folder may be reached through a link).
  if (const char* Expected = std::getenv("KV_TEST_PROGRAM")) {
    EXPECT_EQ(Platform::ExtractFileName(Running),
              Platform::ExtractFileName(Platform::Utf8ToUnicode(Expected)));
  }

  SetProgramFileName(u"/srv/relay/relayhost");
  EXPECT_EQ(ProgramFileName(), u"/srv/relay/relayhost");
  SetProgramFileName(UnicodeString());
  EXPECT_EQ(ProgramFileName(), Running);
}

}  // namespace
