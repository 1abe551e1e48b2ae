/*
 * Checks the base class of stored objects: creation from a class name, the registry of live
 * objects, the version written ahead of an object's data, and the callbacks an object takes over
 * from its owners. All tests but the first use a fixture that starts the unit, registers the two
 * test classes and shuts the unit down again. The data version is set once per process, so the
 * test that needs it unset stands outside that fixture. The registry is shared by the whole
 * process, and its count reads -1, not 0, while there is no registry.
 */
#include "Keepsake/TKVPersistFileObject.h"

#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KeepsakeTestSupport.h"
#include "Keepsake/LiveObjects.h"
#include "Keepsake/TestClasses.h"
#include "Platform/TMemoryStream.h"

namespace Keepsake {
namespace {

using KeepsakeTesting::Bytes;
using KeepsakeTesting::KeepsakeTest;
using KeepsakeTesting::StreamOf;
using KeepsakeTesting::TTestFolder;
using KeepsakeTesting::TTestNote;

// An owner that is not a stored object. It can stand as owner list or owner, but has no callbacks
// to hand down.
class TPlainOwner : public Platform::TObject {
  KV_CLASS(TPlainOwner, Platform::TObject)
};

TEST(PersistentObject, CannotBeMadeBeforeTheDataVersionIsSet) {
  // Once a fixture test has set the version in this process, the constructor no longer refuses, so
  // there is nothing left to check.
  if (CurrentVersion() != 0) GTEST_SKIP() << "needs a process of its own";
  KeepsakeStartUp();
  try {
    TTestNote Note(nullptr, nullptr);
    FAIL() << "constructed";
  } catch (const EInvalidPersistentFileAction& E) {
    EXPECT_EQ(E.Message(), "SetCurrentVersion must be called before using TKVPersistFileObject");
  }
  // The refused constructor must not have started a registry.
  EXPECT_EQ(TKVPersistFileObject::TotalCreatedObjects(), -1);
  KeepsakeShutDown();
}

TEST_F(KeepsakeTest, TheVirtualConstructorMakesTheRegisteredClassWithItsOwners) {
  // Both owners are declared before Made, so they are destroyed after the object that points to
  // them.
  TPlainOwner List;
  TTestFolder Parent(nullptr, nullptr);
  std::unique_ptr<TKVPersistFileObject> Made =
      TKVPersistFileObject::NewPersistentObject(RefClassByClassName(u"ttestnote"), &List, &Parent);
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->ClassName(), "TTestNote");
  EXPECT_NE(dynamic_cast<TTestNote*>(Made.get()), nullptr);
  EXPECT_EQ(Made->OwnerList(), &List);
  EXPECT_EQ(Made->Owner(), &Parent);
  // A null entry in the candidates does no harm. The next check passes the owner instead of the
  // owner list, which must not match.
  EXPECT_TRUE(Made->ListOwnerIn({nullptr, &List}));
  EXPECT_FALSE(Made->ListOwnerIn({&Parent}));
  EXPECT_EQ(TKVPersistFileObject::NewPersistentObject(nullptr, nullptr, nullptr), nullptr);
  EXPECT_TRUE(Made->InheritsFrom(TKVPersistFileObject::StaticClass()));
  // Compared by address: each class has one static record, so a class reference is that record's
  // address.
  EXPECT_EQ(&Made->ClassType(), &TTestNote::StaticClass());
}

TEST_F(KeepsakeTest, LiveObjectsAreCountedReportedAndReleased) {
  EXPECT_EQ(TKVPersistFileObject::TotalCreatedObjects(), -1);
  std::vector<std::unique_ptr<TTestNote>> Notes;
  for (int I = 0; I < 25; ++I) Notes.push_back(std::make_unique<TTestNote>(nullptr, nullptr));
  auto Folder = std::make_unique<TTestFolder>(nullptr, nullptr);
  EXPECT_EQ(TKVPersistFileObject::TotalCreatedObjects(), 26);
  EXPECT_TRUE(TKVPersistFileObject::IsPersistentObjectStillValid(Folder.get()));
  // Kept for its address alone. The object is gone when the question is asked, so the answer has
  // to come from the registry without touching the object.
  const Platform::TObject* Gone = Notes[3].get();
  Notes[3].reset();
  EXPECT_FALSE(TKVPersistFileObject::IsPersistentObjectStillValid(Gone));
  EXPECT_FALSE(TKVPersistFileObject::IsPersistentObjectStillValid(nullptr));
  EXPECT_EQ(TKVPersistFileObject::TotalCreatedObjects(), 25);

  // At most 20 entries, each "<position>:<class name>  ".
  const std::string Report = ReportRemainingDbObjctsAsString().ToStdString();
  // The registry is sorted by pointer, so which class comes first depends on the allocator. Both
  // class names start with T, and no more than that is checked.
  EXPECT_EQ(Report.rfind("0:T", 0), 0u);
  // 25 objects are alive but the report stops after 20, so position 19 is the last one and 20 must
  // be missing.
  EXPECT_NE(Report.find("  19:T"), std::string::npos);
  EXPECT_EQ(Report.find("20:"), std::string::npos);
  EXPECT_EQ(Report.substr(Report.size() - 2), "  ");

  // Returns the number still alive and drops the registry, although the objects themselves live
  // on.
  EXPECT_EQ(ReportRemaining(true), 25);
  EXPECT_EQ(TKVPersistFileObject::TotalCreatedObjects(), -1);
  Notes.clear();  // destroyed after the registry went: quietly
  Folder.reset();
  // The first object made afterwards starts a new registry, which counts from 1 and knows nothing
  // of the earlier 25.
  TTestNote Next(nullptr, nullptr);
  EXPECT_EQ(TKVPersistFileObject::TotalCreatedObjects(), 1);
}

TEST_F(KeepsakeTest, ShutDownReportsTheObjectsStillAlive) {
  auto Note = std::make_unique<TTestNote>(nullptr, nullptr);
  EXPECT_EQ(KeepsakeShutDown(), 1);
  Note.reset();
  KeepsakeStartUp();  // for the fixture's own shut-down
}

TEST_F(KeepsakeTest, StoppedTrackingCannotAnswerValidity) {
  TTestNote Note(nullptr, nullptr);
  PermKVDbStopObjectTracking();
  EXPECT_EQ(TKVPersistFileObject::TotalCreatedObjects(), -1);
  // Made while tracking is off, so it must not bring the registry back.
  TTestNote Untracked(nullptr, nullptr);
  EXPECT_EQ(TKVPersistFileObject::TotalCreatedObjects(), -1);
  try {
    // Note is alive, but with no registry a plain false would call it gone; hence an exception.
    TKVPersistFileObject::IsPersistentObjectStillValid(&Note);
    FAIL() << "answered";
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), "IsPersistentObjectStillValid fails when Object Tracking disabled");
  }
}

TEST_F(KeepsakeTest, StoreWritesTheCurrentVersionWhateverWasLoaded) {
  // Low byte first: 0x4650 is 70 * 256 + 80 = 18000.
  auto In = StreamOf(std::string("\x50\x46", 2));  // 18000
  TKVPersistFileObject Object(nullptr, nullptr);
  Object.Load(*In);
  EXPECT_EQ(Object.Version(), 18000);
  Platform::TMemoryStream Out;
  Object.Store(Out);
  EXPECT_EQ(Bytes(Out), std::string("\x8C\x55", 2));  // 21900, little-endian
  // Store also moves the object itself to the current version, not just the bytes it writes.
  EXPECT_EQ(Object.Version(), 21900);
}

TEST_F(KeepsakeTest, LoadOfACutVersionRaises) {
  // One byte of the two. The short read must surface as the unit's own exception.
  auto In = StreamOf(std::string("\x50", 1));
  TKVPersistFileObject Object(nullptr, nullptr);
  EXPECT_THROW(Object.Load(*In), EInvalidPersistentFileAction);
}

TEST_F(KeepsakeTest, RegisterFunctionComesFromTheOwnerChainUntilAPlainOwner) {
  TTestFolder Top(nullptr, nullptr);
  Top.FRegObjFunct = [](Platform::TObject*) { return 7; };
  TTestFolder Middle(nullptr, &Top);
  TTestFolder Child(nullptr, &Middle);
  // Climbs from Child through Middle to Top and keeps what it finds in Child.
  Child.GetRegFunction();
  ASSERT_TRUE(Child.HasRegFunction());
  EXPECT_EQ(Child.FRegObjFunct(nullptr), 7);
  // The search also fills the owners it passes through, so Middle now has the function without
  // having asked for it.
  EXPECT_TRUE(Middle.HasRegFunction());

  // A plain owner ends the search: Orphan asks UnderPlain, whose owner cannot supply a function,
  // and both stay without.
  TPlainOwner Plain;
  TTestFolder UnderPlain(nullptr, &Plain);
  TTestFolder Orphan(nullptr, &UnderPlain);
  Orphan.GetRegFunction();
  EXPECT_FALSE(Orphan.HasRegFunction());

  // The owner list, when it is a persistent object, is asked first.
  TTestFolder InList(&Top, nullptr);
  InList.GetRegFunction();
  EXPECT_TRUE(InList.HasRegFunction());
}

TEST_F(KeepsakeTest, ClassResolverComesFromTheDirectOwnerOnly) {
  TTestFolder Top(nullptr, nullptr);
  Top.FGetRegClassFunct = [](std::int32_t) { return TTestNote::ClassRef(); };
  TTestFolder Middle(nullptr, &Top);
  TTestFolder Child(nullptr, &Middle);
  Child.GetRegClassFunction();
  EXPECT_FALSE(Child.HasRegClassFunction());  // Middle had none of its own yet
  // The resolver moves down one level per call, so Middle has to fetch it from Top before Child
  // can get it from Middle.
  Middle.GetRegClassFunction();
  Child.GetRegClassFunction();
  EXPECT_TRUE(Child.HasRegClassFunction());
}

}  // namespace
}  // namespace Keepsake
