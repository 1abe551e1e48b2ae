// The register-lock part on its own: what counts as holding the lock, the holds it keeps and
// hands back (a kept lock file's stream keeps every other process out until it is freed), and
// the lock index that names the caller.

#include "Sharevault/TDbRegisterLock.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/TMemoryStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/RegisterLockFile.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {
namespace {

using PlatformTesting::TChildProcess;

class RegisterLockPartTest : public SharevaultTesting::SharevaultTest {
 protected:
  std::string LockFile() const { return Base() + ".VIL"; }
  std::unique_ptr<Platform::TStream> TakeLock() const {
    return TakeRegisterLock(AnsiString(LockFile().c_str()));
  }
  // Whether another process can take the register lock right now.
  bool AnotherProcessCanLock() const {
    TChildProcess Other([this](TChildProcess&) {
      try {
        TakeLock();
        return 0;
      } catch (const Platform::Exception&) {
        return 1;
      }
    });
    return Other.Wait() == 0;
  }

  TDbRegisterLock Part;
};

TEST_F(RegisterLockPartTest, TheLockIsHeldHereForASessionOrByABulkUpdate) {
  struct TCase {
    const char* Name;
    bool Held;
    bool Session;
    bool Bulk;
  } Cases[] = {{"nothing", false, false, false},
               {"held", true, false, false},
               {"a session's", false, true, false},
               {"a bulk update's", false, false, true}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Part.SetHeld(Case.Held);
    Part.SetSessionBased(Case.Session);
    Part.BulkLockStream().reset();
    if (Case.Bulk) Part.BulkLockStream() = std::make_unique<Platform::TMemoryStream>();
    EXPECT_EQ(Part.Holds(), Case.Held || Case.Session || Case.Bulk);
    EXPECT_EQ(Part.BulkUpdateInProgress(), Case.Bulk);
  }
}

// A start asks for a bulk update before it has the lock; once it asks whether one runs, what
// it asked for gives way to what it holds.
TEST_F(RegisterLockPartTest, ABulkUpdateAskedForRunsOnlyWhileItsStreamIsHeld) {
  Part.SetBulkAsked(true);
  EXPECT_TRUE(Part.BulkAsked());
  EXPECT_FALSE(Part.BulkUpdateInProgress());
  EXPECT_FALSE(Part.BulkAsked());
  Part.BulkLockStream() = std::make_unique<Platform::TMemoryStream>();
  EXPECT_TRUE(Part.BulkUpdateInProgress());
  EXPECT_TRUE(Part.BulkAsked());
}

TEST_F(RegisterLockPartTest, TheBlocksABulkUpdateLeftAreTakenOnce) {
  Part.NoteBulkLeftBlock({3, 800, 64});
  Part.NoteBulkLeftBlock({5, 1200, 128});
  const auto Left = Part.TakeBulkLeftBlocks();
  ASSERT_EQ(Left.size(), 2u);
  EXPECT_EQ(Left[0].ObjectNo, 3);
  EXPECT_EQ(Left[1].Offset, 1200);
  EXPECT_EQ(Left[1].Size, 128u);
  EXPECT_TRUE(Part.TakeBulkLeftBlocks().empty());
}

// The lock kept from a new object's number to its block is handed back for that index object
// alone; until then, and while the database keeps the stream handed back, no other process
// can take the lock.
TEST_F(RegisterLockPartTest, ANewObjectsLockIsKeptUntilHandedBackForItsOwnIndexObject) {
  PlatformTesting::WriteFileBytes(LockFile(), SharevaultTesting::LockFileImage({}));
  TKVMultiUserDBObjectFile Owner;
  const TKVIndexObject Mine(4, &Owner);
  const TKVIndexObject Other(5, &Owner);
  Part.KeepNewObjectLock(TakeLock(), &Mine);
  EXPECT_EQ(Part.NewObjectLockFor(), &Mine);
  EXPECT_EQ(Part.TakeNewObjectLock(&Other), nullptr);
  EXPECT_EQ(Part.TakeNewObjectLock(nullptr), nullptr);
  EXPECT_EQ(Part.NewObjectLockFor(), &Mine);
  EXPECT_FALSE(AnotherProcessCanLock());
  std::unique_ptr<Platform::TStream> Handed = Part.TakeNewObjectLock(&Mine);
  ASSERT_NE(Handed, nullptr);
  EXPECT_EQ(Part.NewObjectLockFor(), nullptr);
  EXPECT_EQ(Part.TakeNewObjectLock(&Mine), nullptr);
  EXPECT_FALSE(AnotherProcessCanLock());
  Handed.reset();
  EXPECT_TRUE(AnotherProcessCanLock());
}

TEST_F(RegisterLockPartTest, DroppingTheHoldsReleasesABulkUpdatesLock) {
  PlatformTesting::WriteFileBytes(LockFile(), SharevaultTesting::LockFileImage({}));
  Part.BulkLockStream() = TakeLock();
  Part.SetHeld(true);
  EXPECT_FALSE(AnotherProcessCanLock());
  Part.DropHolds();
  EXPECT_FALSE(Part.Held());
  EXPECT_FALSE(Part.BulkUpdateInProgress());
  EXPECT_TRUE(AnotherProcessCanLock());
}

TEST_F(RegisterLockPartTest, TheLockIndexIsTheLockIdObjectsNumberWhenItIsAStoredObject) {
  TKVMultiUserDBObjectFile Owner;
  TKVIndexObject Index(12, &Owner);
  Platform::TObject Plain;
  TKVMultiUserDbBaseObj Unnumbered(nullptr, nullptr);
  TKVMultiUserDbBaseObj Numbered(nullptr, nullptr);
  Numbered.SetIndexObj(&Index);
  struct TCase {
    const char* Name;
    Platform::TObject* Object;
    std::int32_t Expected;
  } Cases[] = {{"none", nullptr, NoLockIdObjectIndex},
               {"not a stored object", &Plain, NoLockIdObjectIndex},
               {"a stored object without a number", &Unnumbered, 0},
               {"a stored object", &Numbered, 12}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Part.SetLockIdObject(Case.Object);
    EXPECT_EQ(Part.LockIdObject(), Case.Object);
    EXPECT_EQ(Part.CurrentLockIndex(), Case.Expected);
  }
}

}  // namespace
}  // namespace Sharevault
