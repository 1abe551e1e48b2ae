#include "Platform/SystemErrorText.h"

#include <cstring>

#include <errno.h>

namespace Platform {

int GetLastOSError() { return errno; }

std::string SysErrorMessage(int Code) {
  // 256 bytes: the message buffer the callers' formats were written for.
  constexpr std::size_t MaxBytes = 256;
  char Buffer[MaxBytes + 1] = {};
  // The GNU strerror_r may answer with a static text instead of filling the buffer.
  const char* Text = ::strerror_r(Code, Buffer, sizeof Buffer);
  std::string Result = Text != nullptr ? Text : "";
  if (Result.size() > MaxBytes) Result.resize(MaxBytes);
  return Result;
}

}  // namespace Platform
