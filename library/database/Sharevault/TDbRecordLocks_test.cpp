// The record-lock steps on their own, over a prime index file of the scratch folder: what a
// lock, an unlock and a forced release write into the record, and when they refuse.

#include "Sharevault/TDbRecordLocks.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/TFileStream.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TDbPrimeIndex.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using SharevaultTesting::MessageOf;

constexpr std::uint32_t LockerId = 501;
constexpr std::uint32_t OtherLockerId = 777;

using SharevaultTesting::RecordImage;
using SharevaultTesting::TestRecord;

// The prime index holds records 0 (the placeholder), 1 and 2; the database is only the index
// objects' owner and is never opened.
class TDbRecordLocksTest : public SharevaultTesting::PrimeIndexFileTest {
 protected:
  void SetUp() override {
    PrimeIndexFileTest::SetUp();
    OpenOn(std::string(24, '\0') + RecordImage(TestRecord(100)) +
           RecordImage(TestRecord(200, 3, OtherLockerId)));
    Part.RefreshEndOfFile();
  }
  TDbRecordLocks Locks() {
    return TDbRecordLocks(Part, LockerId, [this] { return HoldsRegisterLock; });
  }
  // Takes the record's range and runs one step under it, as the database does.
  bool LockUnlock(TKVIndexObject& Index, bool Lock, std::uint32_t Id) {
    std::optional<Platform::TPolledRangeLock> Range;
    Locks().TakeRange(Index, Range);
    return Locks().LockUnlockHeld(Index, Lock, Id);
  }

  bool HoldsRegisterLock = false;
};

// A lock writes the id into the record as the file holds it; another holder's lock refuses
// both a lock and an unlock and leaves the file as it is; an unlock writes back what the
// holder changed, without the id.
TEST_F(TDbRecordLocksTest, ALockWritesTheIdAndOnlyItsHolderUnlocks) {
  TKVIndexObject One(1, &Owner);
  ASSERT_TRUE(LockUnlock(One, true, LockerId));
  EXPECT_EQ(OnFile(1), RecordImage(TestRecord(100, 0, LockerId)));
  EXPECT_EQ(One.LockID(), LockerId);
  EXPECT_FALSE(LockUnlock(One, true, OtherLockerId));
  EXPECT_FALSE(LockUnlock(One, false, OtherLockerId));
  EXPECT_EQ(OnFile(1), RecordImage(TestRecord(100, 0, LockerId)));

  One.SetLastWrite(47000.25);
  ASSERT_TRUE(LockUnlock(One, false, LockerId));
  RObjRef Changed = TestRecord(100);
  Changed.LastWrite = 47000.25;
  EXPECT_EQ(OnFile(1), RecordImage(Changed));
  EXPECT_EQ(One.LockID(), 0u);

  TKVIndexObject Two(2, &Owner);
  EXPECT_FALSE(LockUnlock(Two, true, LockerId));
  EXPECT_EQ(OnFile(2), RecordImage(TestRecord(200, 3, OtherLockerId)));
}

// A lock past the end of the prime index extends it (zero records up to it) only for the
// holder of the register lock, which hands those numbers out.
TEST_F(TDbRecordLocksTest, ALockPastTheEndExtendsTheFileOnlyUnderTheRegisterLock) {
  TKVIndexObject Five(5, &Owner);
  EXPECT_FALSE(LockUnlock(Five, true, LockerId));
  EXPECT_EQ(ReadFileBytes(Name()).size(), 3u * 24);
  HoldsRegisterLock = true;
  ASSERT_TRUE(LockUnlock(Five, true, LockerId));
  ASSERT_EQ(ReadFileBytes(Name()).size(), 6u * 24);
  EXPECT_EQ(OnFile(3), std::string(24, '\0'));
  EXPECT_EQ(OnFile(4), std::string(24, '\0'));
  EXPECT_EQ(static_cast<std::uint32_t>(static_cast<unsigned char>(OnFile(5)[20])), LockerId & 0xFF);
  EXPECT_EQ(Part.EndOfFile(), 6 * 24 - 1);  // its last byte
}

// An unlock of one's own record that checks the id writes nothing once another holds it.
TEST_F(TDbRecordLocksTest, AnUnlockThatChecksTheIdLeavesAnotherHoldersLock) {
  TKVIndexObject Two(2, &Owner);
  std::optional<Platform::TPolledRangeLock> Range;
  Locks().TakeRange(Two, Range);
  EXPECT_FALSE(Locks().UnlockOwnHeld(Two, true));
  EXPECT_EQ(OnFile(2), RecordImage(TestRecord(200, 3, OtherLockerId)));
  EXPECT_TRUE(Locks().UnlockOwnHeld(Two, false));
  EXPECT_EQ(OnFile(2).substr(20), std::string(4, '\0'));
}

// A forced release clears another holder's lock and its status and takes a new write stamp;
// a record unlocked meanwhile, or one past the end, is left as it is.
TEST_F(TDbRecordLocksTest, AForcedReleaseClearsWhatTheRecordStillCarries) {
  TKVIndexObject Two(2, &Owner);
  Locks().ForceClear(Two);
  const std::string Forced = OnFile(2);
  EXPECT_EQ(Forced.substr(0, 8), RecordImage(TestRecord(200)).substr(0, 8));
  EXPECT_NE(Forced.substr(8, 8), RecordImage(TestRecord(200)).substr(8, 8));
  EXPECT_EQ(Forced.substr(16), std::string(8, '\0'));
  EXPECT_EQ(Two.LockID(), 0u);

  TKVIndexObject One(1, &Owner);
  Locks().ForceClear(One);
  EXPECT_EQ(OnFile(1), RecordImage(TestRecord(100)));
  TKVIndexObject Nine(9, &Owner);
  Locks().ForceClear(Nine);
  EXPECT_EQ(ReadFileBytes(Name()).size(), 3u * 24);
}

// Without an open prime index the range cannot be had: the plain take raises, and the take a
// save holds across its steps says it was a lock that failed.
TEST_F(TDbRecordLocksTest, NoRangeWithoutAnOpenPrimeIndex) {
  TKVMultiUserDBObjectFile Closed;
  TDbPrimeIndex None{&Closed};
  const TDbRecordLocks Locks(None, LockerId, [] { return false; });
  const TKVIndexObject One(1, &Closed);
  std::optional<Platform::TPolledRangeLock> Range;
  EXPECT_EQ(MessageOf([&] { Locks.TakeRange(One, Range); }),
            "Unable to lock in LockUnlockIndex>::");
  EXPECT_EQ(MessageOf([&] { Locks.HoldRange(One, Range); }),
            "LockUnlockIndex::Unable to lock in LockUnlockIndex>::");
}

}  // namespace
}  // namespace Sharevault
