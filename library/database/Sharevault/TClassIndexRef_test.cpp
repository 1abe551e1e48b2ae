#include "Sharevault/TClassIndexRef.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TRemDbControlObj.h"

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
  // Objects 1 to 5: the control object, then 2 and 4 of the walked class.
  const int Other = RegIndex(*Db, TWalkOther::ClassRef());
  const int Base = RegIndex(*Db, TWalkBase::ClassRef());
  for (int Reg : {Base, Other, Base, Other}) Stored(*Db, Reg);

  TClassIndexRef Forwards(TWalkBase::ClassRef(), Db.get(), false, false);
  EXPECT_EQ(Walk(Forwards, 4), (std::vector<int>{2, 4, 0, 2}));

  TClassIndexRef Backwards(TWalkBase::ClassRef(), Db.get(), true, false);
  Backwards.SetLastIndex(Db->GetListofIndexObjects().Count());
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
  EXPECT_EQ(Walk(With, 3), (std::vector<int>{3, 4, 0}));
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
  EXPECT_EQ(Walk(Without, 2), (std::vector<int>{5, 0}));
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
  EXPECT_EQ(Walk(Walker, 3), (std::vector<int>{4, 5, 0}));
}

TEST_F(ClassWalk, ADamagedObjectIsLoggedOrEndsTheWalk) {
  auto Db = OpenDb(DbCreate);
  RegIndex(*Db, TWalkBase::ClassRef());
  const int High = Db->RegisterList()->Count() - 1;
  Stored(*Db, 40);  // object 2, of a register index no class has
  TClassIndexRef Walker(TWalkBase::ClassRef(), Db.get(), false, true);
  EXPECT_FALSE(Walker.DoesItMatch(2));
  EXPECT_NE(PlatformTesting::ReadFileBytes(Base() + ".log")
                .find("::Error::TClassIndexRef.DoesItMatch :: Reference number outside SetArrays "
                      "Ref::40:: Array High:: " +
                      std::to_string(High) + ":: Object Index::2"),
            std::string::npos);

  // A record that points past the end of the data file cannot be read: the walk stops there.
  TKVIndexObject* Lost = NewIndex(*Db);
  ASSERT_TRUE(Db->LockUnlockIndex(Lost, true, 0));
  Lost->SetCurrentOffset(1000000);
  ASSERT_TRUE(Db->LockUnlockIndex(Lost, false, 0));
  EXPECT_EQ(MessageOf([&] { Walker.DoNext(); }), "DoesItMatch::Stream read error");
}

TEST_F(ClassWalk, TheDatabaseWalksBothWaysAndStartsAgainWhenTheDirectionChanges) {
  auto Db = OpenDb(DbCreate);
  const int Other = RegIndex(*Db, TWalkOther::ClassRef());
  const int Base = RegIndex(*Db, TWalkBase::ClassRef());
  for (int Reg : {Base, Other, Base, Other}) Stored(*Db, Reg);
  auto Step = [&](bool Backwards, bool Reset = false) {
    TKVMultiUserDbBaseObj* Found =
        Db->NextPrevObjectByClass(TWalkBase::ClassRef(), Backwards, false, Reset);
    return Found != nullptr ? Found->index() : 0;
  };
  std::vector<int> Seen;
  for (int I = 0; I < 4; ++I) Seen.push_back(Step(false));
  EXPECT_EQ(Seen, (std::vector<int>{2, 4, 0, 2}));
  Seen.clear();
  for (int I = 0; I < 4; ++I) Seen.push_back(Step(true));  // from the top again
  EXPECT_EQ(Seen, (std::vector<int>{4, 2, 0, 4}));
  EXPECT_EQ(Step(false), 2);
  EXPECT_EQ(Step(false), 4);
  EXPECT_EQ(Step(false, true), 2);  // started again on demand

  // The object found is the database's cached instance of its class; one walker per class.
  TKVMultiUserDbBaseObj* Found =
      Db->NextPrevObjectByClass(TWalkBase::ClassRef(), false, false, true);
  EXPECT_NE(dynamic_cast<TWalkBase*>(Found), nullptr);
  EXPECT_EQ(Found, Db->ReadFileObjectByIndex(2));
  EXPECT_EQ(Db->ClassIndexs().size(), 2u);  // this class's and the control object's
}

TEST_F(ClassWalk, TheDatabaseWalksAnUnregisteredClassOnlyThroughItsDescendants) {
  auto Db = OpenDb(DbCreate);
  for (bool Backwards : {false, true}) {
    EXPECT_EQ(Db->NextPrevObjectByClass(TWalkBase::ClassRef(), Backwards, true, true), nullptr);
  }
  const int Child = RegIndex(*Db, TWalkChild::ClassRef());
  Stored(*Db, Child);
  TKVMultiUserDbBaseObj* Found =
      Db->NextPrevObjectByClass(TWalkBase::ClassRef(), false, true, true);
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(Found->index(), 2);
  EXPECT_NE(dynamic_cast<TWalkChild*>(Found), nullptr);
  EXPECT_EQ(Db->NextPrevObjectByClass(TWalkBase::ClassRef(), false, false, false), nullptr);
  // The control object itself is found the same way, as object 1.
  Found = Db->NextPrevObjectByClass(TRemDbControlObj::ClassRef(), false, true, true);
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(Found->index(), 1);
  EXPECT_EQ(Found, Db->DBRemControlObj());
}

}  // namespace
}  // namespace Sharevault
