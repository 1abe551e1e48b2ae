/*
 * Forks a child and keeps the two processes in step with single bytes over two pipes, one for each
 * direction. Each signal or release is one byte and each wait takes one, so a signal sent before
 * the other side waits is kept in the pipe, not lost. The object exists in both processes after
 * the fork, and each uses its own ends of the pipes.
 */
#include "PlatformTesting/ChildProcess.h"

#include <stdexcept>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PlatformTesting {
namespace {

void WriteByte(int Fd) {
  char Byte = 1;
  while (write(Fd, &Byte, 1) != 1) {
  }
}

bool ReadByte(int Fd) {
  char Byte;
  return read(Fd, &Byte, 1) == 1;
}

}  // namespace

TChildProcess::TChildProcess(std::function<int(TChildProcess&)> Body) {
  if (pipe(FToParent) != 0 || pipe(FToChild) != 0) throw std::runtime_error("pipe failed");
  FPid = fork();
  if (FPid < 0) throw std::runtime_error("fork failed");
  if (FPid == 0) {
    close(FToParent[0]);
    close(FToChild[1]);
    int Result = 255;
    try {
      Result = Body(*this);
    } catch (...) {
      Result = 255;
    }
    _exit(Result);  // no atexit handlers, no test framework teardown in the child
  }
  // With the parent's copy of the write end closed, the child's end closes the pipe: ReadByte then
  // returns false and WaitForSignal throws instead of blocking for ever.
  close(FToParent[1]);
  close(FToChild[0]);
}

TChildProcess::~TChildProcess() {
  if (FPid > 0 && !FReaped) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  close(FToParent[0]);
  close(FToChild[1]);
}

void TChildProcess::Signal() { WriteByte(FToParent[1]); }
void TChildProcess::WaitForParent() { ReadByte(FToChild[0]); }

void TChildProcess::WaitForSignal() {
  if (!ReadByte(FToParent[0])) throw std::runtime_error("child ended without signalling");
}

void TChildProcess::Release() { WriteByte(FToChild[1]); }

int TChildProcess::Wait() {
  int Status = 0;
  waitpid(FPid, &Status, 0);
  FReaped = true;
  // An exit code passes as it is; a child killed by SIGKILL (9) gives 128 + 9 = 137.
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

}  // namespace PlatformTesting
