/*
 * Looks at this process's children through /proc and wraps the few system calls that tests of
 * started programs need.
 */
#include "PlatformTesting/SpawnTesting.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KV_TEST_CHILD_PROGRAM
#error "KV_TEST_CHILD_PROGRAM must name the test child program"
#endif

namespace PlatformTesting {

std::string TestChildProgram() { return KV_TEST_CHILD_PROGRAM; }

void MakeFifo(const std::string& Path) {
  if (mkfifo(Path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + Path);
}

std::vector<TChildInfo> ChildrenOfThisProcess() {
  std::vector<TChildInfo> Result;
  const int Self = getpid();
  std::error_code Ignored;
  for (const auto& Entry : std::filesystem::directory_iterator("/proc", Ignored)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream Stat(Entry.path() / "stat");
    std::string Line;
    // A process may end between the listing and this read; it is then passed over.
    if (!std::getline(Stat, Line)) continue;
    // "pid (command) state ppid ...": the command may hold blanks and brackets.
    const std::size_t Close = Line.rfind(')');
    // In "42 (a) b) S 7 7 7" the last bracket is the one before " S": the state stands two places
    // after it, and the numbers start from the third. A line too short for that is skipped.
    if (Close == std::string::npos || Close + 4 > Line.size()) continue;
    const char State = Line[Close + 2];
    int Parent = 0, Group = 0, Session = 0;
    std::istringstream Fields(Line.substr(Close + 3));
    Fields >> Parent >> Group >> Session;
    // The group is read only to get past it to the session.
    if (Parent == Self) Result.push_back(TChildInfo{std::atoi(Name.c_str()), State, Session});
  }
  return Result;
}

void KillProcess(int Pid) { kill(Pid, SIGKILL); }

int OpenInheritable(const std::string& Path) { return open(Path.c_str(), O_RDONLY); }

void CloseDescriptor(int Fd) { close(Fd); }

}  // namespace PlatformTesting
