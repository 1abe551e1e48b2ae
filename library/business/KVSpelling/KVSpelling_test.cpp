/*
 * Checks how the live controller is made, configured and freed, and when the configuration folder
 * comes into being. Each test works in a TScratchProfile, whose SetupCalls and LastSetup show
 * whether Setup ran and for which controller. The cases cover first use, use with an existing
 * file, a controller made elsewhere, a null controller and the shut-down.
 */
#include "KVSpelling/KVSpelling.h"

#include <gtest/gtest.h>

#include "KVSpelling/SpellingTestSupport.h"
#include "Platform/FileServices.h"

namespace KVSpelling {
namespace {

using PlatformTesting::WriteFileBytes;
using Testing::TScratchProfile;

std::u16string U(const std::string& Text) { return Platform::Utf8ToUnicode(Text); }

TEST(Spelling, ConfigFileNameKeepsTheProfileLiteralAndMakesItsFolder) {
  TScratchProfile Profile;
  // Without this the last check would prove nothing, as the folder might have been there already.
  ASSERT_FALSE(Platform::DirectoryExists(U(Profile.SpellFolder())));
  EXPECT_EQ(SpellConfigFileName(), U(Profile.ConfigFile()));
  EXPECT_TRUE(Platform::DirectoryExists(U(Profile.SpellFolder())));
}

TEST(Spelling, FirstUseSetsTheDefaultsAndRunsSetupOnceThenAnswersTheSameController) {
  TScratchProfile Profile;
  TAddictSpell* Controller = GetGlobalLiveController();
  ASSERT_NE(Controller, nullptr);
  EXPECT_TRUE(Platform::DirectoryExists(U(Profile.SpellFolder())));
  EXPECT_EQ(Profile.SetupCalls, 1);
  EXPECT_EQ(Profile.LastSetup, Controller);

  const std::u16string Config = U(Profile.ConfigFile());
  EXPECT_TRUE(Controller->ConfigAvailableMain().empty());
  // The comparison includes the order: the configuration's folder has to come before "%AppDir%".
  EXPECT_EQ(Controller->ConfigDictionaryDir(),
            (std::vector<std::u16string>{U(Profile.SpellFolder()), u"%AppDir%"}));
  EXPECT_EQ(Controller->ConfigDefaultMain(), std::vector<std::u16string>{u"aussie.adm"});
  EXPECT_EQ(Controller->SuggestionsLearningDict(), Platform::ChangeFileExt(Config, u".adl"));
  EXPECT_TRUE(Controller->SuggestionsLearning());
  EXPECT_EQ(Controller->ConfigDefaultActiveCustom(), Platform::ChangeFileExt(Config, u".adu"));
  EXPECT_EQ(Controller->ConfigDefaultOptions(), 1965);
  EXPECT_EQ(Controller->ConfigAvailableOptions(), 2047);
  // SetSpellDefaults sets only the default options; this checks that they are also the options in
  // force.
  EXPECT_EQ(Controller->Options(), 1965);
  EXPECT_EQ(Controller->ConfigFilename(), Config);
  EXPECT_EQ(Controller->ConfigStorage(), TConfigStorage::csFile);
  // The configured "aussie.adm" shows up here as its Hunspell language.
  EXPECT_EQ(Controller->ActiveDictionaries(), std::vector<std::u16string>{u"en_AU"});

  // A second call has to find the live controller and return it, so the setup count stays at 1.
  EXPECT_EQ(GetGlobalLiveController(), Controller);
  EXPECT_EQ(Profile.SetupCalls, 1);
}

TEST(Spelling, WithTheFileThereTheControllerTakesItsSettingsFromItWithoutDefaultsOrDialog) {
  TScratchProfile Profile;
  // Called for its side effect: it makes the folder that the next line writes into.
  SpellConfigFileName();
  // An empty file is enough, because GetGlobalLiveController chooses by existence alone. It also
  // holds no settings, so values left by SetSpellDefaults would show in the checks below.
  WriteFileBytes(Profile.ConfigFile(), "");
  TAddictSpell* Controller = GetGlobalLiveController();
  ASSERT_NE(Controller, nullptr);
  EXPECT_EQ(Profile.SetupCalls, 0);
  EXPECT_NE(Controller->ConfigDefaultOptions(), cDefaultSpellOptions);
  EXPECT_TRUE(Controller->ConfigDefaultMain().empty());
  EXPECT_TRUE(Controller->SuggestionsLearningDict().empty());
  EXPECT_TRUE(Controller->ConfigDefaultActiveCustom().empty());
  EXPECT_EQ(Controller->ConfigFilename(), U(Profile.ConfigFile()));
  EXPECT_EQ(Controller->ConfigStorage(), TConfigStorage::csFile);
}

TEST(Spelling, WithoutWindowsTheFirstUseDoesNotBlock) {
  TScratchProfile Profile;
  // With no hook there is no dialog to wait for, and the first use must still deliver a
  // controller.
  SetSpellSetupHook(nullptr);
  EXPECT_NE(GetGlobalLiveController(), nullptr);
}

TEST(Spelling, CreateLiveControllerRefusesWhileAnotherLives) {
  TScratchProfile Profile;
  // Constructing it is enough to make it the global live controller, as the pointer check below
  // confirms.
  TAddictSpell Other;
  EXPECT_FALSE(CreateLiveController());
  EXPECT_EQ(Profile.SetupCalls, 0);
  EXPECT_EQ(GetGlobalLiveController(), &Other);
  // CreateLiveController returns before setting defaults, and GetGlobalLiveController asks for the
  // file name only when no controller lives, so neither call makes the folder.
  EXPECT_FALSE(Platform::DirectoryExists(U(Profile.SpellFolder())));
}

TEST(Spelling, SetSpellDefaultsOfNoControllerDoesNothing) {
  TScratchProfile Profile;
  SetSpellDefaults(nullptr);
  // The null check has to come before SpellConfigFileName, which would make the folder.
  EXPECT_FALSE(Platform::DirectoryExists(U(Profile.SpellFolder())));
}

TEST(Spelling, ShutDownFreesTheUnitsControllerAndReportsAnotherStillAlive) {
  setenv("KV_DEBUG_OUTPUT", "1", 1);
  {
    TScratchProfile Profile;
    ASSERT_NE(GetGlobalLiveController(), nullptr);
    testing::internal::CaptureStderr();
    KVSpellingShutDown();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(TAddictSpell::GlobalLiveController(), nullptr);
  }
  // This one lives on the test's stack and not in the unit, so the shut-down may report it but
  // must leave it alive.
  TAddictSpell Other;
  testing::internal::CaptureStderr();
  KVSpellingShutDown();
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "Spelling GetGlobalLiveController Created but not Destroyed"),
            std::string::npos);
  EXPECT_EQ(TAddictSpell::GlobalLiveController(), &Other);
}

}  // namespace
}  // namespace KVSpelling
