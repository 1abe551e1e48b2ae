#pragma once
// Runs a piece of a test in a separate, real process, for file-lock and share-mode tests:
// locks are held per open file description and per process, so threads would prove nothing.

#include <functional>

namespace PlatformTesting {

// A forked child that runs Body and exits with its result (0..255); an exception escaping
// Body exits with 255. The child signals the parent through a pipe each time it calls
// Signal(), and waits in WaitForParent() until the parent calls Release().
class TChildProcess {
 public:
  explicit TChildProcess(std::function<int(TChildProcess&)> Body);
  ~TChildProcess();  // kills and reaps a child that is still running
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // In the child: tell the parent one step is done / wait for the parent's go-ahead.
  void Signal();
  void WaitForParent();

  // In the parent: wait until the child has signalled once more / let the child go on.
  void WaitForSignal();
  void Release();
  // Waits for the child to end and gives its exit code.
  int Wait();

 private:
  int FPid = -1;
  int FToParent[2] = {-1, -1};
  int FToChild[2] = {-1, -1};
  bool FReaped = false;
};

}  // namespace PlatformTesting
