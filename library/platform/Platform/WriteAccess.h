#pragma once
// Whether this process may write a file or a folder, asked before work that would change it, so
// that a program can say why it cannot, in terms a user acts on: the file's permissions and
// owner, or a file system mounted read only. The answer is the system's (access with the
// process's real ids, as the program would open the file), not a reading of the mode bits: it
// holds for the superuser too, who may write a file of any mode but nothing on a read-only
// file system.
// Thread-safe; never throws.

#include <string>

#include "Platform/PlatformText.h"

namespace Platform {

// Empty when this process may write Path (a file, or a folder to make files in); else why not:
// "<path>: Permission denied (-r--r--r-- ann staff; this process runs as bob)", "<path>:
// Read-only file system", "<path>: No such file or directory".
std::string WhyNotWritable(const UnicodeString& Path);

}  // namespace Platform
