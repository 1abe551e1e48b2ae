/*
 * Looks through the links in the process's fd folder under /proc for one whose target is the
 * wanted path, resolved beforehand because the links hold resolved paths.
 */
#include "PlatformTesting/OpenFilesOf.h"

#include <filesystem>
#include <system_error>

namespace PlatformTesting {

bool ProcessHasOpen(int Pid, const std::string& File) {
  std::error_code Error;
  const std::filesystem::path Wanted = std::filesystem::weakly_canonical(File, Error);
  if (Error) return false;
  const std::filesystem::path Descriptors = "/proc/" + std::to_string(Pid) + "/fd";
  for (const auto& Entry : std::filesystem::directory_iterator(Descriptors, Error)) {
    // A descriptor closed since the listing fails here with an error of its own, and the search
    // goes on.
    std::error_code LinkError;
    if (std::filesystem::read_symlink(Entry.path(), LinkError) == Wanted) return true;
  }
  return false;
}

}  // namespace PlatformTesting
