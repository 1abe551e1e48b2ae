/*
 * Drives the process-wide class register through start-up, registration, lookup and shut-down,
 * comparing results and exact error texts. The register, the refactor list and the collected
 * errors are shared by all cases, so the fixture shuts the unit down after each one. The data
 * version outlives that shut-down and can be set only once, so the cases that touch it first look
 * whether it is set already.
 */
#include "Keepsake/ClassRegister.h"

#include <string>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KeepsakeTestSupport.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Keepsake/TestClasses.h"

namespace Keepsake {
namespace {

using KeepsakeTesting::MessageOf;
using KeepsakeTesting::TTestFolder;
using KeepsakeTesting::TTestNote;

// A class whose name differs from TTestNote's in letter case only.
class TTESTNOTE : public TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TTESTNOTE, TKVPersistFileObject)

 public:
  using TKVPersistFileObject::TKVPersistFileObject;
};

// Its ancestry runs straight to TObject and never reaches TKVPersistFileObject, so registering it
// takes the invalid class branch.
class TNotStored : public Platform::TObject {
  KV_CLASS(TNotStored, Platform::TObject)
};

// 256 characters: one more than a file's register list can name.
class
    TAnExtraordinarilyLongClassNameThatGoesOnAndOnBeyondWhatTheLengthByteOfARegisterListEntryCanHoldBecauseThatByteCountsOnlyUpToTwoHundredAndFiftyFiveCharactersAndThisNameHasBeenPaddedOutCarefullyToExactlyTwoHundredAndFiftySixCharactersSoThatTheRuleIsTestedXY
    : public TKVPersistFileObject {
  KV_PERSISTENT_CLASS(
      TAnExtraordinarilyLongClassNameThatGoesOnAndOnBeyondWhatTheLengthByteOfARegisterListEntryCanHoldBecauseThatByteCountsOnlyUpToTwoHundredAndFiftyFiveCharactersAndThisNameHasBeenPaddedOutCarefullyToExactlyTwoHundredAndFiftySixCharactersSoThatTheRuleIsTestedXY,
      TKVPersistFileObject)

 public:
  using TKVPersistFileObject::TKVPersistFileObject;
};
using TLongName =
    TAnExtraordinarilyLongClassNameThatGoesOnAndOnBeyondWhatTheLengthByteOfARegisterListEntryCanHoldBecauseThatByteCountsOnlyUpToTwoHundredAndFiftyFiveCharactersAndThisNameHasBeenPaddedOutCarefullyToExactlyTwoHundredAndFiftySixCharactersSoThatTheRuleIsTestedXY;

// Each case leaves the unit shut down, as it found it.
class ClassRegister : public ::testing::Test {
 protected:
  void TearDown() override { KeepsakeShutDown(); }
};

TEST(DataVersion, IsSetOnceAndASecondCallIsRejectedWithItsVersion) {
  // Once another case in this process has set the version, the first call below would raise
  // instead of being accepted.
  if (CurrentVersion() != 0) GTEST_SKIP() << "needs a process of its own";
  SetCurrentVersion(0, 5);  // 0 leaves the version unset
  EXPECT_EQ(CurrentVersion(), 0);
  SetCurrentVersion(21900, 18000);
  EXPECT_EQ(MessageOf([] { SetCurrentVersion(22000, 1); }),
            "SetCurrentVersion can only be called once. Version::22000 is rejected");
  // Both halves are checked because the rejected call carried 22000 and 1; neither may have been
  // stored.
  EXPECT_EQ(CurrentVersion(), 21900);
  EXPECT_EQ(LowestVersion(), 18000);
}

TEST_F(ClassRegister, StartsWithThePersistentBaseClass) {
  // Returns nullptr rather than raising because the register does not exist yet; after start-up an
  // unknown name raises, as TNobody shows below.
  EXPECT_EQ(RefClassByClassName(u"TKVPersistFileObject"), nullptr);  // nothing registered yet
  EXPECT_EQ(AllClasses(), u"|");
  KeepsakeStartUp();
  EXPECT_EQ(AllClasses(), u"|TKVPersistFileObject|");
  RegPersistentClasses({&TTestNote::StaticClass(), &TTestFolder::StaticClass()});
  EXPECT_EQ(AllClasses(), u"|TKVPersistFileObject|TTestNote|TTestFolder|");
  EXPECT_EQ(ReferenceClassbyClassName(u"ttestfolder"), TTestFolder::ClassRef());
  EXPECT_EQ(RefClassByClassName(u"TTESTNOTE"), TTestNote::ClassRef());
  EXPECT_EQ(ReferenceClassbyClassName(u"TNobody"), nullptr);
  EXPECT_EQ(MessageOf([] { RefClassByClassName(u"TNobody"); }),
            "Object Type TNobody is Not Registered");
  EXPECT_TRUE(DBGlobalStartError().empty());
  // TearDown shuts down once more after this, so KeepsakeShutDown has to bear being called twice
  // in a row.
  KeepsakeShutDown();
  EXPECT_EQ(AllClasses(), u"|");
}

TEST_F(ClassRegister, CollectsEveryFailureAndKeepsTheFirstRegistration) {
  KeepsakeStartUp();
  // Positions 0 and 6 are good and enclose the bad ones: 1 repeats a class, 2 differs in case
  // only, 3 has the wrong ancestry, 4 is null and 5 is too long. Registering position 6 shows that
  // the loop outlives each failure.
  RegPersistentClasses({&TTestNote::StaticClass(), &TTestNote::StaticClass(),
                        &TTESTNOTE::StaticClass(), &TNotStored::StaticClass(), nullptr,
                        &TLongName::StaticClass(), &TTestFolder::StaticClass()});
  const std::string LongName(TLongName::StaticClass().Name);
  // Guards the fixture itself: a name of 255 characters or fewer would be registered, and the
  // length branch would go untested.
  ASSERT_EQ(LongName.size(), 256u);
  // A class name shows up twice per entry, once from RegisterOne's message and once after the
  // position. The null entry has neither, so its text ends at "Object=4::".
  EXPECT_EQ(DBGlobalStartError(),
            "\r\nFailed Attempt To Register, Duplicate Name::TTestNote::Object=1::TTestNote"
            "\r\nFailed Attempt To Register, Duplicate Name::TTESTNOTE::Object=2::TTESTNOTE"
            "\r\nFailed Attempt To Register, Invalid Class::TNotStored::Object=3::TNotStored"
            "\r\nFailed Attempt To Register, Invalid Class::::Object=4::"
            "\r\nFailed Attempt To Register, Class Name Too Long::" +
                LongName + "::Object=5::" + LongName);
  // The rest went on, and the first registration stands.
  EXPECT_EQ(AllClasses(), u"|TKVPersistFileObject|TTestNote|TTestFolder|");
  // The rejected class's own spelling finds TTestNote, since the duplicate was never stored.
  EXPECT_EQ(RefClassByClassName(u"TTESTNOTE"), TTestNote::ClassRef());
}

TEST_F(ClassRegister, AFailedRegistrationBlocksEveryPersistentConstruction) {
  KeepsakeStartUp();
  // Positions count within one call, so this class is reported as Object=0 although the base class
  // is already in the register.
  RegPersistentClasses({&TNotStored::StaticClass()});
  // Set only when still unset, because a second call with a version in place raises.
  if (CurrentVersion() == 0) SetCurrentVersion(21900, 18000);
  EXPECT_EQ(MessageOf([] { TTestNote Note(nullptr, nullptr); }),
            "DBGlobalStartError::\r\nFailed Attempt To Register, Invalid Class::TNotStored"
            "::Object=0::TNotStored");
  EXPECT_EQ(TKVPersistFileObject::TotalCreatedObjects(), -1);
  KeepsakeShutDown();
  EXPECT_TRUE(DBGlobalStartError().empty());
}

TEST_F(ClassRegister, RefactorMapsAnOldStoredNameToItsReplacement) {
  RegisterClassNameRefactor("TOldNote", &TTestNote::StaticClass());  // nothing registered: no-op
  KeepsakeStartUp();
  // Raising here also proves that the call before start-up stored nothing: had TOldNote been
  // mapped, this call would have returned early without looking for the replacement.
  EXPECT_EQ(MessageOf([] { RegisterClassNameRefactor("TOldNote", &TTestNote::StaticClass()); }),
            "RegisterClassNameRefactor Replacement not found");
  RegPersistentClasses({&TTestNote::StaticClass(), &TTestFolder::StaticClass()});
  RegisterClassNameRefactor("TOldNote", &TTestNote::StaticClass());
  RegisterClassNameRefactor("toldnote", &TTestFolder::StaticClass());  // the first mapping stays
  // Sorts before TOldNote although it is mapped later, so it is inserted at the front, and both
  // lookups below depend on that order.
  RegisterClassNameRefactor("TAncientFolder", &TTestFolder::StaticClass());
  RegisterClassNameRefactor("TIgnored", nullptr);
  EXPECT_EQ(RefClassByClassName(u"TOLDNOTE"), TTestNote::ClassRef());
  EXPECT_EQ(RefClassByClassName(u"TAncientFolder"), TTestFolder::ClassRef());
  EXPECT_EQ(ReferenceClassbyClassName(u"TOldNote"), nullptr);  // the register alone
  // The null replacement above left no entry behind, so the name is unknown to both tables.
  EXPECT_EQ(MessageOf([] { RefClassByClassName(u"TIgnored"); }),
            "Object Type TIgnored is Not Registered");
}

TEST_F(ClassRegister, AnsiChrGivesTheByteCharacter) {
  // 200 lies above 127, so a byte read back as a signed value would give -56 here.
  EXPECT_EQ(static_cast<int>(AnsiChr(200).FData), 200);
}

}  // namespace
}  // namespace Keepsake
