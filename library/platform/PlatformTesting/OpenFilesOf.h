#pragma once
// What another process of the test has open: a test that must act while a program waits on a
// file (a share lock it has asked for, say) waits for the program to have the file open, an
// event it can see, rather than for a time.

#include <string>

namespace PlatformTesting {

// Whether the process Pid has the file File open now (File as a path; compared as the system
// resolves both). False when the process is gone or its files cannot be read.
bool ProcessHasOpen(int Pid, const std::string& File);

}  // namespace PlatformTesting
