#pragma once
// The offline support's tests: the units started, the data version set, the user's data folder
// (where the cache lies) inside the test's scratch folder.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVDBOflineThreaded/KVDBOflineThreadedUnit.h"
#include "KVHTTPConnection/HttpStartUp.h"
#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultUnit.h"

namespace KVDBOflineThreadedTesting {

inline constexpr std::uint16_t TestDataVersion = 21900;

// Starts the units a program with offline support starts; the user's data folder is
// DataFolder.
inline void StartUnits(const std::string& DataFolder) {
  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  Farvault::FarvaultStartUp();
  KVHTTPConnection::HttpStartUp();
  KVDBOflineThreaded::KVDBOflineThreadedStartUp();
  if (Keepsake::CurrentVersion() == 0) Keepsake::SetCurrentVersion(TestDataVersion, 18000);
  setenv("XDG_DATA_HOME", DataFolder.c_str(), 1);
}

inline void StopUnits() {
  KVDBOflineThreaded::KVDBOflineThreadedShutDown();
  KVHTTPConnection::HttpShutDown();
  Farvault::FarvaultShutDown();
  Keepsake::KeepsakeShutDown();
}

// The cache database's file for a data folder.
inline std::string CacheFileIn(const std::string& DataFolder) {
  return DataFolder + "/Velmor Solutions/DbCach/OffLineCache.VDB";
}

}  // namespace KVDBOflineThreadedTesting
