#include "Platform/DebugOutput.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace Platform {

void OutputDebugString(const UnicodeString& Text) {
  const char* Setting = std::getenv("KV_DEBUG_OUTPUT");
  if (Setting == nullptr || std::strcmp(Setting, "1") != 0) return;
  // One write per line, so that lines from several threads or processes never interleave.
  const std::string Line = UnicodeToUtf8(Text) + "\n";
  const ssize_t Ignored = ::write(STDERR_FILENO, Line.data(), Line.size());
  (void)Ignored;  // a lost diagnostic line is not worth failing for
}

}  // namespace Platform
