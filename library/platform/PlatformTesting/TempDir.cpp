/*
 * Makes a uniquely named scratch folder, removes it with its owner, and reads and writes whole
 * files as bytes.
 */
#include "PlatformTesting/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace PlatformTesting {

TTempDir::TTempDir() {
  std::string Pattern = (std::filesystem::temp_directory_path() / "kvtest-XXXXXX").string();
  // mkdtemp puts the real name over the X's in Pattern itself, so Pattern is the folder's path
  // afterwards.
  if (mkdtemp(Pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  FPath = Pattern;
}

TTempDir::~TTempDir() {
  std::error_code Ignored;
  // The error code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(FPath, Ignored);
}

std::string TTempDir::File(const std::string& Name) const { return FPath + "/" + Name; }

std::string ReadFileBytes(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& FileName, const std::string& Bytes) {
  std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

}  // namespace PlatformTesting
