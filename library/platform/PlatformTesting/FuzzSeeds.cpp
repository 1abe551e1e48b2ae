/*
 * Turns an offered input into a file in a folder for its target, looking the variable up anew at
 * each call; an empty value counts as unset.
 */
#include "PlatformTesting/FuzzSeeds.h"

#include <cstdlib>
#include <filesystem>

#include "PlatformTesting/TempDir.h"

namespace PlatformTesting {

void SaveFuzzSeed(const std::string& Target, const std::string& Name, const std::string& Bytes) {
  const char* Folder = std::getenv("KV_FUZZ_SEEDS");
  if (Folder == nullptr || *Folder == '\0') return;
  const std::filesystem::path Place = std::filesystem::path(Folder) / Target;
  std::filesystem::create_directories(Place);
  WriteFileBytes((Place / Name).string(), Bytes);
}

}  // namespace PlatformTesting
