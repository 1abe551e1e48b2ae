#include "Platform/ForkGeneration.h"

#include <gtest/gtest.h>

#include "PlatformTesting/ChildProcess.h"

namespace Platform {
namespace {

using PlatformTesting::TChildProcess;

// A child sees another value than the process it was forked from, and its own child another
// again; the parent keeps its value.
TEST(ForkGeneration, EachForkedChildSeesAnotherValueThanItsParent) {
  const unsigned Here = ForkGeneration();
  TChildProcess Child([Here](TChildProcess&) {
    const unsigned Mine = ForkGeneration();
    if (Mine == Here) return 1;
    TChildProcess Grandchild([Here, Mine](TChildProcess&) {
      const unsigned Its = ForkGeneration();
      return Its != Here && Its != Mine ? 0 : 1;
    });
    return Grandchild.Wait() == 0 && ForkGeneration() == Mine ? 0 : 2;
  });
  EXPECT_EQ(Child.Wait(), 0);
  EXPECT_EQ(ForkGeneration(), Here);
}

}  // namespace
}  // namespace Platform
