#pragma once
// A program started by a test as its users start it (a server, say): its standard output and
// error come back through pipes, lines are read with a bounded wait, and the test can send it
// SIGTERM or SIGINT and read its exit code. A program still running when the object goes is
// killed and reaped.

#include <string>
#include <utility>
#include <vector>

namespace PlatformTesting {

// Where and with what environment a program starts: this process's environment with the
// variables of Unset taken out and those of Environment set (replacing any of the same name),
// in Folder (this process's current folder when empty). Unprivileged: as the user nobody when
// this process is the superuser (Unprivileged.h), so that file permissions hold for it; a
// program that cannot be started so ends with exit code 126 before it runs.
struct TProgramStart {
  std::vector<std::pair<std::string, std::string>> Environment;
  std::vector<std::string> Unset;
  std::string Folder;
  bool Unprivileged = false;
};

class TProgramUnderTest {
 public:
  // Starts Argv[0] with Argv, the environment of this process plus Environment.
  // Throws std::runtime_error when it cannot be started.
  explicit TProgramUnderTest(
      const std::vector<std::string>& Argv,
      const std::vector<std::pair<std::string, std::string>>& Environment = {});
  TProgramUnderTest(const std::vector<std::string>& Argv, const TProgramStart& Start);
  ~TProgramUnderTest();
  TProgramUnderTest(const TProgramUnderTest&) = delete;
  TProgramUnderTest& operator=(const TProgramUnderTest&) = delete;

  int Pid() const { return FPid; }
  // The next line of its standard output, without the line end. Throws std::runtime_error
  // when none comes within TimeoutMs or the output ends first.
  std::string ReadLine(int TimeoutMs);
  // Everything it writes to standard error until it closes it (at its end), waiting at most
  // TimeoutMs.
  std::string ReadAllErrors(int TimeoutMs);
  // The rest of its standard output until it closes it (at its end), waiting at most TimeoutMs.
  std::string ReadAllOutput(int TimeoutMs);
  void Terminate();  // SIGTERM
  void Interrupt();  // SIGINT
  // Its exit code (128 + signal when a signal ended it); -1 when it has not ended within
  // TimeoutMs.
  int Wait(int TimeoutMs);

 private:
  int FPid = -1;
  int FOut = -1;
  int FErr = -1;
  std::string FPending;
  bool FReaped = false;
  int FCode = -1;
};

}  // namespace PlatformTesting
