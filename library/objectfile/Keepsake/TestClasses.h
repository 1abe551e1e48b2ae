#pragma once
// The start-up fixture for the unit's tests; the stored classes are in StoredTestClasses.h,
// the byte helpers in KeepsakeTestSupport.h.

#include <gtest/gtest.h>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Keepsake/StoredTestClasses.h"

namespace KeepsakeTesting {

// Start-up as an application does it, with the version set once per process.
class KeepsakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Keepsake::KeepsakeStartUp();
    Keepsake::RegPersistentClasses({&TTestNote::StaticClass(), &TTestFolder::StaticClass()});
    if (Keepsake::CurrentVersion() == 0) {
      Keepsake::SetCurrentVersion(TestCurrentVersion, TestLowestVersion);
    }
  }
  void TearDown() override { Keepsake::KeepsakeShutDown(); }
};

}  // namespace KeepsakeTesting
