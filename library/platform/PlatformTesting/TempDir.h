#pragma once
// A scratch folder for one test, removed with everything in it when the object goes.

#include <string>

namespace PlatformTesting {

class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  // The folder's path, without a trailing separator.
  const std::string& Path() const { return FPath; }
  // Path() + "/" + Name.
  std::string File(const std::string& Name) const;

 private:
  std::string FPath;
};

// Reads a whole file as bytes; an empty string when it does not exist.
std::string ReadFileBytes(const std::string& FileName);
// Creates or replaces a file with exactly these bytes.
void WriteFileBytes(const std::string& FileName, const std::string& Bytes);

}  // namespace PlatformTesting
