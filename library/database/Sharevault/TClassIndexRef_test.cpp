#include "Sharevault/TClassIndexRef.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVIndexObject.h"

namespace Sharevault {
namespace {

using SharevaultTesting::B;
using SharevaultTesting::MessageOf;
using SharevaultTesting::NewIndex;
using SharevaultTesting::Save;

// A small family of stored classes; constructions are counted, so that a walk can be shown to
// make none.
int WalkConstructions = 0;

class TWalkBase : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TWalkBase, TKVMultiUserDbBaseObj)

 public:
  TWalkBase(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {
    ++WalkConstructions;
  }
};

class TWalkChild : public TWalkBase {
  KV_PERSISTENT_CLASS(TWalkChild, TWalkBase)

 public:
  using TWalkBase::TWalkBase;
};

class TWalkOther : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TWalkOther, TKVMultiUserDbBaseObj)

 public:
  using TKVMultiUserDbBaseObj::TKVMultiUserDbBaseObj;
};

class ClassWalk : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    Keepsake::RegPersistentClasses(
        {TWalkBase::ClassRef(), TWalkChild::ClassRef(), TWalkOther::ClassRef()});
  }

  // The register index of AClass in Db, registering it there first.
  static int RegIndex(TKVMultiUserDBObjectFile& Db, Keepsake::TPFClass AClass) {
    Db.BarClassFromEncryption(AClass);
    return Db.RegisterList()->IndexOf(Platform::Utf8ToUnicode(AClass->Name));
  }

  // A stored object whose stream names register index Reg.
  static TKVIndexObject* Stored(TKVMultiUserDBObjectFile& Db, int Reg) {
    TKVIndexObject* Index = NewIndex(Db);
    Save(Db, Index, B({Reg & 0xFF, Reg >> 8, 0x8C, 0x55}));
    return Index;
  }

  // The positions of Steps steps of a walker.
  static std::vector<int> Walk(TClassIndexRef& Walker, int Steps) {
    std::vector<int> Positions;
    for (int I = 0; I < Steps; ++I) {
      Walker.DoNext();
      Positions.push_back(Walker.LastIndex());
    }
    return Positions;
  }
};

TEST_F(ClassWalk, StepsThroughTheMatchingNumbersAndStartsAgainAfterTheEnd) {
  auto Db = OpenDb(DbCreate);
  const int Other = RegIndex(*Db, TWalkOther::ClassRef());
  const int Base = RegIndex(*Db, TWalkBase::ClassRef());
  for (int Reg : {Other, Base, Other, Base, Other}) Stored(*Db, Reg);

  TClassIndexRef Forwards(TWalkBase::ClassRef(), Db.get(), false, false);
  EXPECT_EQ(Walk(Forwards, 4), (std::vector<int>{2, 4, 0, 2}));

  TClassIndexRef Backwards(TWalkBase::ClassRef(), Db.get(), true, false);
  Backwards.SetLastIndex(static_cast<int>(Db->GetListofIndexObjects().size()));
  EXPECT_EQ(Walk(Backwards, 3), (std::vector<int>{4, 2, 0}));
}

TEST_F(ClassWalk, AnEmptyDatabaseEndsTheWalkAtOnce) {
  auto Db = OpenDb(DbCreate);
  for (bool Reverse : {false, true}) {
    TClassIndexRef Walker(TWalkBase::ClassRef(), Db.get(), Reverse, true);
    Walker.SetLastIndex(Reverse ? 1 : 0);
    Walker.DoNext();
    EXPECT_EQ(Walker.LastIndex(), 0) << Reverse;
  }
}

TEST_F(ClassWalk, DescendantsMatchByTheirParentLinksWithoutAnyConstruction) {
  auto Db = OpenDb(DbCreate);
  // The walked class itself is not registered in this database; its descendant is.
  const int Child = RegIndex(*Db, TWalkChild::ClassRef());
  const int Other = RegIndex(*Db, TWalkOther::ClassRef());
  Stored(*Db, Other);
  Stored(*Db, Child);
  Stored(*Db, Child);

  WalkConstructions = 0;
  TClassIndexRef With(TWalkBase::ClassRef(), Db.get(), false, true);
  EXPECT_EQ(With.ClassRef(), Child);
  EXPECT_EQ(Walk(With, 3), (std::vector<int>{2, 3, 0}));
  EXPECT_EQ(WalkConstructions, 0);
  std::vector<bool> Expected(static_cast<std::size_t>(Db->RegisterList()->Count()), false);
  Expected[static_cast<std::size_t>(Child)] = true;
  EXPECT_EQ(With.Include(), Expected);

  TClassIndexRef Without(TWalkBase::ClassRef(), Db.get(), false, false);
  EXPECT_EQ(Without.ClassRef(), -1);
  EXPECT_EQ(Walk(Without, 2), (std::vector<int>{0, 0}));

  // Registered after the walker was made: found at the next match.
  const int Base = RegIndex(*Db, TWalkBase::ClassRef());
  Stored(*Db, Base);
  EXPECT_EQ(Walk(Without, 2), (std::vector<int>{4, 0}));
}

TEST_F(ClassWalk, ObjectsWithoutTheirOwnBlockNeverMatch) {
  auto Db = OpenDb(DbCreate);
  const int Base = RegIndex(*Db, TWalkBase::ClassRef());
  TKVIndexObject* Deleted = Stored(*Db, Base);
  TKVIndexObject* Moved = Stored(*Db, Base);
  TKVIndexObject* Owner = Stored(*Db, Base);
  TKVIndexObject* Stale = Stored(*Db, Base);

  // Deleted: no data offset.
  ASSERT_TRUE(Db->LockUnlockIndex(Deleted, true, 0));
  Deleted->SetCurrentOffset(0);
  ASSERT_TRUE(Db->LockUnlockIndex(Deleted, false, 0));
  // Its record on disk points at another object's block.
  ASSERT_TRUE(Db->LockUnlockIndex(Moved, true, 0));
  Moved->SetCurrentOffset(Owner->CurrentOffset());
  ASSERT_TRUE(Db->LockUnlockIndex(Moved, false, 0));
  // Only the copy in memory is stale: the record is read again and the object matches.
  const RObjRef OnDisk = Stale->CurrentIndexRecord();
  RObjRef Wrong = OnDisk;
  Wrong.FileOffset = Owner->CurrentOffset();
  Stale->SetCurrentIndexRecord(Wrong);

  TClassIndexRef Walker(TWalkBase::ClassRef(), Db.get(), false, false);
  EXPECT_FALSE(Walker.DoesItMatch(Deleted->index()));
  EXPECT_FALSE(Walker.DoesItMatch(Moved->index()));
  EXPECT_TRUE(Walker.DoesItMatch(Stale->index()));
  EXPECT_EQ(Stale->CurrentOffset(), OnDisk.FileOffset);
  EXPECT_EQ(Walk(Walker, 3), (std::vector<int>{3, 4, 0}));
}

TEST_F(ClassWalk, ADamagedObjectIsLoggedOrEndsTheWalk) {
  auto Db = OpenDb(DbCreate);
  RegIndex(*Db, TWalkBase::ClassRef());
  const int High = Db->RegisterList()->Count() - 1;
  Stored(*Db, 40);  // a register index no class has
  TClassIndexRef Walker(TWalkBase::ClassRef(), Db.get(), false, true);
  EXPECT_FALSE(Walker.DoesItMatch(1));
  EXPECT_NE(PlatformTesting::ReadFileBytes(Base() + ".log")
                .find("::Error::TClassIndexRef.DoesItMatch :: Reference number outside SetArrays "
                      "Ref::40:: Array High:: " +
                      std::to_string(High) + ":: Object Index::1"),
            std::string::npos);

  // A record that points past the end of the data file cannot be read: the walk stops there.
  TKVIndexObject* Lost = NewIndex(*Db);
  ASSERT_TRUE(Db->LockUnlockIndex(Lost, true, 0));
  Lost->SetCurrentOffset(1000000);
  ASSERT_TRUE(Db->LockUnlockIndex(Lost, false, 0));
  EXPECT_EQ(MessageOf([&] { Walker.DoNext(); }), "DoesItMatch::Stream read error");
}

}  // namespace
}  // namespace Sharevault
