#pragma once
// Shared helpers of the KVProcCl tests: the test child program as a command line, and file
// names in a scratch folder as the routines take them.

#include <cstddef>
#include <string>

#include "Platform/PlatformText.h"
#include "PlatformTesting/SpawnTesting.h"

namespace KVProcCl::Testing {

// The bytes of a literal that holds zero bytes, without its terminating one.
template <std::size_t N>
std::string Bytes(const char (&Literal)[N]) {
  return std::string(Literal, N - 1);
}

inline Platform::UnicodeString U(const std::string& S) { return Platform::Utf8ToUnicode(S); }

// The test child program, quoted, followed by Arguments as they are (a command line).
inline Platform::UnicodeString ChildCommand(const std::string& Arguments) {
  return U("\"" + PlatformTesting::TestChildProgram() + "\" " + Arguments);
}

}  // namespace KVProcCl::Testing
