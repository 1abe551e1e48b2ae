#include "Platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace Platform {

std::string SystemErrorText(int Code) {
  if (Code == 0) Code = errno;
  char Buffer[256] = {};
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char* Text = ::strerror_r(Code, Buffer, sizeof Buffer);
  return Text ? std::string(Text) : std::string(Buffer);
}

}  // namespace Platform
