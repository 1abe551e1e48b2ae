/*
 * Turns a root process into nobody, the user last, since setgroups and setgid still need root.
 */
#include "PlatformTesting/Unprivileged.h"

#include <grp.h>
#include <unistd.h>

namespace PlatformTesting {

bool DropToUnprivilegedUser() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(UnprivilegedId) == 0 &&
         ::setuid(UnprivilegedId) == 0 && ::geteuid() != 0;
}

}  // namespace PlatformTesting
