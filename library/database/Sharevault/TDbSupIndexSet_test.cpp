// The supplementary index set on its own: a slot declared once, the raw marks, the run of an
// update that stops nested ones, and the one look at the folder that serves every slot for a
// second.

#include "Sharevault/TDbSupIndexSet.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Platform/MonotonicClock.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace Sharevault {
namespace {

using SharevaultTesting::MessageOf;

class SupIndexSetTest : public SharevaultTesting::SharevaultTest {
 protected:
  void TearDown() override {
    Platform::SetMonotonicClock(nullptr);
    SharevaultTesting::SharevaultTest::TearDown();
  }
  // A free-standing index of slot ARef (no database, no file).
  static std::unique_ptr<TKVSupIndexRef> Index(TIndexRef ARef) {
    return std::make_unique<TKVSupIndexRef>(ARef, AnsiString());
  }
  TDbSupIndexSet Set;
};

TEST_F(SupIndexSetTest, ASlotIsDeclaredOnceAndTheFirstDeclarationStays) {
  Set.Add(idx0, true, [] { return Index(idx0); });
  Set.Add(idxZ, false, [] { return Index(idxZ); });
  TKVSupIndexRef* First = Set.Slot(idx0);
  ASSERT_NE(First, nullptr);
  bool Made = false;
  EXPECT_EQ(MessageOf([&] {
              Set.Add(idx0, false, [&] {
                Made = true;
                return Index(idx0);
              });
            }),
            "Index Reference already Exists");
  EXPECT_FALSE(Made);
  EXPECT_EQ(Set.Slot(idx0), First);
  EXPECT_TRUE(Set.IsRaw(idx0));
  EXPECT_FALSE(Set.IsRaw(idxZ));
  EXPECT_EQ(Set.Slot(idx1), nullptr);

  int Declared = 0;
  for (const auto& Slot : Set.Slots()) Declared += Slot ? 1 : 0;
  EXPECT_EQ(Declared, 2);
  EXPECT_EQ(Set.Slots()[35].get(), Set.Slot(idxZ));
  Set.DropAll();
  EXPECT_EQ(Set.Slot(idx0), nullptr);
  EXPECT_EQ(Set.Slot(idxZ), nullptr);
}

// A key function that saves objects itself comes back into the update: it must see it run,
// also after an update that raised.
TEST_F(SupIndexSetTest, AnUpdateRunsUntilItsOutermostRunEndsAlsoByARaise) {
  EXPECT_FALSE(Set.Updating());
  {
    TDbSupIndexSet::TUpdateRun Outer(Set);
    EXPECT_TRUE(Set.Updating());
    { TDbSupIndexSet::TUpdateRun Inner(Set); }
    EXPECT_TRUE(Set.Updating());
  }
  EXPECT_FALSE(Set.Updating());
  try {
    TDbSupIndexSet::TUpdateRun Run(Set);
    throw std::runtime_error("key function failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(Set.Updating());
}

// The folder is listed once for every slot within a second; files of other databases and
// other files do not count.
TEST_F(SupIndexSetTest, OneLookAtTheFolderServesEverySlotForASecond) {
  std::int64_t Now = 5000;
  Platform::SetMonotonicClock([&Now] { return Now; });
  PlatformTesting::WriteFileBytes(Base() + ".VX3", "");
  PlatformTesting::WriteFileBytes(Base("other") + ".VX4", "");
  PlatformTesting::WriteFileBytes(Base() + ".VDB", "");
  const AnsiString PrimeIndex((Base() + ".VIX").c_str());
  EXPECT_TRUE(Set.SlotFileExists(idx3, PrimeIndex));
  EXPECT_FALSE(Set.SlotFileExists(idx4, PrimeIndex));
  EXPECT_FALSE(Set.SlotFileExists(idx0, PrimeIndex));

  PlatformTesting::WriteFileBytes(Base() + ".VX4", "");
  Now += TDbSupIndexSet::SlotFilesKeptMs - 1;
  EXPECT_FALSE(Set.SlotFileExists(idx4, PrimeIndex));
  Now += 1;
  EXPECT_TRUE(Set.SlotFileExists(idx4, PrimeIndex));
  // A clock that went back looks again.
  std::remove((Base() + ".VX3").c_str());
  Now -= 10;
  EXPECT_FALSE(Set.SlotFileExists(idx3, PrimeIndex));
}

}  // namespace
}  // namespace Sharevault
