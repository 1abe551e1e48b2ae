#pragma once
// Helpers for tests that start real programs: the path of the test child program (see
// TestChildProgram.cpp), FIFOs through which a started program reports without any timing,
// and a look at this process's children from the outside.

#include <string>
#include <vector>

namespace PlatformTesting {

// The full path of the test child program built with the tests.
std::string TestChildProgram();

// Makes a FIFO at Path; throws std::runtime_error when the system refuses. Reading it with
// ReadFileBytes waits until a writer has opened it and gives everything up to the writer's
// close.
void MakeFifo(const std::string& Path);

struct TChildInfo {
  int Pid = 0;
  char State = '?';  // as the system shows it: 'R', 'S', 'Z' (a zombie, not reaped)...
  int Session = 0;   // the id of its session: its own pid when it leads one
};
// The processes whose parent is this process, reaped ones excepted.
std::vector<TChildInfo> ChildrenOfThisProcess();

// Sends SIGKILL to a process.
void KillProcess(int Pid);

// Opens a file for reading WITHOUT close-on-exec, as careless code would; -1 on failure.
int OpenInheritable(const std::string& Path);
void CloseDescriptor(int Fd);

}  // namespace PlatformTesting
