#pragma once
// The operating system's error numbers as text: the error of the calling thread's last failed
// system call, and the system's message for a number. Above the platform layer nobody reads
// errno; code that must report "the last error" asks here.
// Thread-safe; nothing here throws.

#include <string>

namespace Platform {

// The error number of the calling thread's last failed system call (errno).
int GetLastOSError();

// The system's message for an error number, at most 256 bytes (a longer one is cut), e.g.
// "No such file or directory". An unknown number gives the system's "Unknown error <n>".
std::string SysErrorMessage(int Code);

}  // namespace Platform
