#include "Platform/RandomBytes.h"

#include <cerrno>
#include <string>

#include <sys/random.h>

#include "Platform/Exception.h"
#include "Platform/SystemError.h"

namespace Platform {

void RandomBytes(void* Buffer, std::size_t Count) {
  auto* Out = static_cast<unsigned char*>(Buffer);
  std::size_t Done = 0;
  while (Done < Count) {
    // Blocks only until the system's generator is first seeded, early at boot.
    const ssize_t Got = getrandom(Out + Done, Count - Done, 0);
    if (Got < 0) {
      if (errno == EINTR) continue;
      throw Exception("Random bytes unavailable::" + SystemErrorText(errno));
    }
    Done += static_cast<std::size_t>(Got);
  }
}

}  // namespace Platform
