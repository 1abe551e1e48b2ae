#include "Hostshim/ProcessCalls.h"

#include <gtest/gtest.h>

namespace Hostshim {
namespace {

TEST(ProcessCalls, StandInsAnswerAtOnce) {
  EXPECT_EQ(RecoverSpecialFileDirectory(0), u"users/Me");
  EXPECT_EQ(RecoverSpecialFileDirectory(5), u"users");
  EXPECT_EQ(RecoverSpecialFileDirectory(0xFFFF), u"users");
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0xFFFFFFFF), 0u);
  EXPECT_EQ(ShellExecuteA(0, "open", "x", nullptr, nullptr, 1), 0u);
  OutputDebugString(u"ignored");
  OutputDebugStringA("ignored");
  OutputDebugStringA(nullptr);
}

TEST(ProcessCalls, TickCountNeverRunsBackwards) {
  const std::uint32_t First = GetTickCount();
  OutputDebugStringA("pause");  // at least 10 ms
  const std::uint32_t Second = GetTickCount();
  EXPECT_GE(static_cast<std::uint32_t>(Second - First), 10u);
}

}  // namespace
}  // namespace Hostshim
