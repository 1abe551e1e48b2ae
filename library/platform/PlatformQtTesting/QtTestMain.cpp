// Test main for units with windows. The test programs are also run at build time to list
// their cases, without ctest's environment, so the offscreen platform is chosen here when
// nothing else was asked for: no display is needed, on a developer's machine or in CI.

#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication App(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
