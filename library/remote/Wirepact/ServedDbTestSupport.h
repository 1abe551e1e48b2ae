#pragma once
// The executor tests' setting: the engine started as a server starts it, its fixed waits passed
// at once, and a database made on files in a scratch folder ("served"), which the server's
// database object Db opens when a test asks.

#include <string>

#include <gtest/gtest.h>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Platform/Delay.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultUnit.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Wirepact/RemoteDb.h"

namespace WirepactTesting {

class ServedDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Keepsake::KeepsakeStartUp();
    Sharevault::SharevaultStartUp();
    if (Keepsake::CurrentVersion() == 0) Keepsake::SetCurrentVersion(21900, 18000);
    Platform::SetDelay([](std::int64_t) {});
    Sharevault::TKVMultiUserDBObjectFile Maker;
    Maker.Open(Bytewell::AnsiString(Base().c_str()), Sharevault::DbCreate);
  }
  void TearDown() override {
    Platform::SetDelay(nullptr);
    Keepsake::KeepsakeShutDown();
  }

  // The base name of the served database's files (no extension).
  std::string Base() const { return Dir.File("served"); }
  void OpenDb() { Db.Open(Bytewell::AnsiString(Base().c_str()), Sharevault::DbOpenReadWrite); }
  std::string LogText() const { return PlatformTesting::ReadFileBytes(Base() + ".log"); }

  PlatformTesting::TTempDir Dir;
  Wirepact::TRemoteDb Db;
};

}  // namespace WirepactTesting
