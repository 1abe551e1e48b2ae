#pragma once
// An environment variable set (or unset) for one test and put back as it was when the object
// goes: the tests of a test program run one after another in one process, and a variable a
// test leaves behind (a TMPDIR naming a folder it removed, an EDITOR it chose) changes what the
// tests after it see.
// One thread: the environment is the process's own.

#include <cstdlib>
#include <optional>
#include <string>

namespace PlatformTesting {

class TScopedEnvironment {
 public:
  // Sets Name to Value for the object's life.
  TScopedEnvironment(std::string Name, const std::string& Value) : FName(std::move(Name)) {
    Remember();
    ::setenv(FName.c_str(), Value.c_str(), 1);
  }
  // Unsets Name for the object's life.
  explicit TScopedEnvironment(std::string Name) : FName(std::move(Name)) {
    Remember();
    ::unsetenv(FName.c_str());
  }
  ~TScopedEnvironment() {
    if (FOld) {
      ::setenv(FName.c_str(), FOld->c_str(), 1);
    } else {
      ::unsetenv(FName.c_str());
    }
  }
  TScopedEnvironment(const TScopedEnvironment&) = delete;
  TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

 private:
  void Remember() {
    if (const char* Old = std::getenv(FName.c_str())) FOld = std::string(Old);
  }

  std::string FName;
  std::optional<std::string> FOld;
};

}  // namespace PlatformTesting
