// Test main for units with windows. The test programs are also run at build time to list
// their cases, without ctest's environment, so the offscreen platform is chosen here when
// nothing else was asked for: no display is needed, on a developer's machine or in CI. Its
// screen is that of the smallest desktop in common use, 1366 x 768 (offscreen-screen.json),
// not the platform's own 800 x 800, which no desktop the programs meet has: windows are laid
// out, and their pictures taken, as a user sees them.

#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "PlatformQtTesting/PooledThreads.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" KV_OFFSCREEN_SCREEN, 1);
  int Result = 0;
  {
    QApplication App(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    Result = RUN_ALL_TESTS();
  }
  // The application's end waited for the painter's pooled threads, but they are detached and may
  // still be ending: Qt's exit must not run beside them (PooledThreads.h).
  PlatformQtTesting::WaitForPooledThreadsToEnd();
  return Result;
}
