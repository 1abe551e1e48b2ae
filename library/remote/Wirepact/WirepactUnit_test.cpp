// The unit's shut-down reports client sockets still open, once per process.

#include "Wirepact/WirepactUnit.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Wirepact/StreamCount.h"

namespace {

TEST(WirepactShutDown, ReportsTheSocketsStillOpenOnceAProcess) {
  setenv("KV_DEBUG_OUTPUT", "1", 1);
  Wirepact::StreamCount = 2;
  testing::internal::CaptureStderr();
  Wirepact::WirepactShutDown();
  Wirepact::WirepactShutDown();  // the second call says nothing
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "StreamCount::2\n");
  Wirepact::StreamCount = 0;
}

TEST(WirepactShutDown, SaysNothingWhenEverySocketIsClosed) {
  setenv("KV_DEBUG_OUTPUT", "1", 1);
  testing::internal::CaptureStderr();
  Wirepact::WirepactShutDown();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
