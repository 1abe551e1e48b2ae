/*
 * Exercises the controller against the real Hunspell dictionaries in /usr/share/hunspell, which
 * must include en_AU, en_GB and en_US. The tests cover the global controller's lifetime, the
 * choice of dictionaries, the word lists, and a round trip of the configuration. The dictionary
 * folders and the global controller belong to the process, so a test that changes them must leave
 * them as it found them for the next.
 */
#include "KVSpelling/TAddictSpell.h"

#include <gtest/gtest.h>

#include "KVSpelling/HunspellDictionaries.h"
#include "KVSpelling/SpellingTestSupport.h"
#include "KVSpelling/TSpellConfigStore.h"
#include "Platform/FileServices.h"
#include "PlatformTesting/TempDir.h"

namespace KVSpelling {
namespace {

using PlatformTesting::TTempDir;
using PlatformTesting::WriteFileBytes;
using Testing::TScratchProfile;

TEST(AddictSpell, TheFirstControllerIsTheGlobalLiveOneUntilItIsFreed) {
  // Holds only if no earlier test in this process left a controller alive.
  EXPECT_EQ(TAddictSpell::GlobalLiveController(), nullptr);
  auto First = std::make_unique<TAddictSpell>();
  {
    // Second is made while First lives, so neither its creation nor its destruction may touch the
    // global pointer.
    TAddictSpell Second;
    EXPECT_EQ(TAddictSpell::GlobalLiveController(), First.get());
  }
  EXPECT_EQ(TAddictSpell::GlobalLiveController(), First.get());
  First.reset();
  EXPECT_EQ(TAddictSpell::GlobalLiveController(), nullptr);
  TAddictSpell Third;
  EXPECT_EQ(TAddictSpell::GlobalLiveController(), &Third);
}

TEST(AddictSpell, AussieDictionaryChecksWithHunspell) {
  TAddictSpell Spell;
  // The list is changed through a reference, with no setter called; the first question loads the
  // dictionaries from it.
  Spell.ConfigDefaultMain().push_back(u"aussie.adm");
  EXPECT_EQ(Spell.ActiveDictionaries(), std::vector<std::u16string>{u"en_AU"});
  const struct {
    const char16_t* Word;
    bool Correct;
  } Cases[] = {{u"receive", true}, {u"recieve", false}, {u"colour", true},
               {u"Receive", true}, {u"parcle", false},  {u"organise", true}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(Spell.IsCorrect(Case.Word), Case.Correct) << Platform::UnicodeToUtf8(Case.Word);
  }
}

TEST(AddictSpell, FallsBackToBritishWhenTheAustralianDictionaryIsMissing) {
  TTempDir Folder;
  for (const char* Ext : {".aff", ".dic"}) {
    // Only the British files are copied, so the search for the Australian dictionary finds nothing
    // in this folder and has to fall back to en_GB.
    ASSERT_TRUE(
        Platform::CopyFile(Platform::Utf8ToUnicode(std::string("/usr/share/hunspell/en_GB") + Ext),
                           Platform::Utf8ToUnicode(Folder.File(std::string("en_GB") + Ext)), true));
  }
  SetHunspellDictionaryFolders({Platform::Utf8ToUnicode(Folder.Path())});
  TAddictSpell Spell;
  Spell.ConfigDefaultMain().push_back(u"aussie.adm");
  EXPECT_EQ(Spell.ActiveDictionaries(), std::vector<std::u16string>{u"en_GB"});
  EXPECT_FALSE(Spell.IsCorrect(u"recieve"));
  EXPECT_TRUE(Spell.IsCorrect(u"receive"));

  // With no dictionary at all nothing is underlined.
  SetHunspellDictionaryFolders({Platform::Utf8ToUnicode(Folder.File("none"))});
  // A fresh controller is needed: Spell has its dictionaries loaded and does not notice a change
  // of the process-wide folders.
  TAddictSpell Bare;
  Bare.ConfigDefaultMain().push_back(u"aussie.adm");
  EXPECT_TRUE(Bare.ActiveDictionaries().empty());
  EXPECT_TRUE(Bare.IsCorrect(u"recieve"));
  // Put back for the tests that follow, since the folders outlive this test.
  SetHunspellDictionaryFolders({u"/usr/share/hunspell"});
}

TEST(AddictSpell, PrimaryOnlyUsesTheFirstMainDictionary) {
  TAddictSpell Spell;
  Spell.ConfigDefaultMain() = {u"aussie.adm", u"american.adm"};
  Spell.SetOptions(OptionBit(TSpellOption::soPrimaryOnly));
  EXPECT_EQ(Spell.ActiveDictionaries(), std::vector<std::u16string>{u"en_AU"});
  // Clearing the option makes the wanted list two names long against the one loaded, so both
  // dictionaries are loaded.
  Spell.SetOptions(0);
  EXPECT_EQ(Spell.ActiveDictionaries(), (std::vector<std::u16string>{u"en_AU", u"en_US"}));
}

TEST(AddictSpell, LearningAndCustomDictionaryWordsAreAlwaysRight) {
  TTempDir Folder;
  // Covers a remark line and a word with spaces around it, which must be trimmed before it can
  // match.
  WriteFileBytes(Folder.File("words.adu"), "# custom words\nVelmorian\n  Stowbench  \n");
  WriteFileBytes(Folder.File("words.adl"), "Kwinana\n");
  TAddictSpell Spell;
  Spell.ConfigDefaultMain().push_back(u"aussie.adm");
  // This question loads the dictionaries before the word lists are named, so the checks below also
  // show that the two setters force a reload.
  EXPECT_FALSE(Spell.IsCorrect(u"Velmorian"));
  Spell.SetConfigDefaultActiveCustom(Platform::Utf8ToUnicode(Folder.File("words.adu")));
  Spell.SetSuggestionsLearningDict(Platform::Utf8ToUnicode(Folder.File("words.adl")));
  for (const char16_t* Word : {u"Velmorian", u"velmorian", u"Stowbench", u"Kwinana"}) {
    EXPECT_TRUE(Spell.IsCorrect(Word)) << Platform::UnicodeToUtf8(Word);
  }
  EXPECT_FALSE(Spell.IsCorrect(u"custom#"));
  // "Velmorian" passes through the custom list; its nine letters and the space put "recieve" at
  // 10.
  EXPECT_EQ(Spell.MisspeltWords(u"Velmorian recieve"), (std::vector<TSpellWord>{{10, 7}}));
}

TEST(AddictSpell, TheConfigurationIsKeptInItsFileAndReadBackOnlyWhenTheFileExists) {
  TScratchProfile Profile;
  const std::u16string File = Platform::Utf8ToUnicode(Profile.Dir().File("spell.cfg"));
  {
    TAddictSpell Spell;
    Spell.ConfigDefaultMain() = {u"aussie.adm", u"en_US"};
    Spell.ConfigDictionaryDir() = {u"/dicts"};
    Spell.SetSuggestionsLearning(true);
    Spell.SetSuggestionsLearningDict(u"/x/l.adl");
    Spell.SetConfigDefaultActiveCustom(u"/x/c.adu");
    Spell.SetConfigDefaultOptions(cDefaultSpellOptions);
    // 5 is soLiveSpelling and soUpcase (1 + 4). It differs from the default options, so the last
    // check shows that the stored choice was read and not the default.
    Spell.SetOptions(5);
    Spell.SetConfigFilename(File);
    Spell.SetConfigStorage(TConfigStorage::csFile);
    // No store factory is installed, so this writes to the memory store kept under the file's name
    // and creates no file on disk.
    Spell.SaveConfiguration();
  }
  TAddictSpell BeforeTheFileExists;
  BeforeTheFileExists.SetConfigFilename(File);
  BeforeTheFileExists.SetConfigStorage(TConfigStorage::csFile);
  EXPECT_TRUE(BeforeTheFileExists.ConfigDefaultMain().empty());

  // An empty file is enough: loading only asks whether it exists, and the values come from the
  // memory store.
  WriteFileBytes(Profile.Dir().File("spell.cfg"), "");
  TAddictSpell Spell;
  Spell.SetConfigFilename(File);
  Spell.SetConfigStorage(TConfigStorage::csFile);
  EXPECT_EQ(Spell.ConfigDefaultMain(), (std::vector<std::u16string>{u"aussie.adm", u"en_US"}));
  EXPECT_EQ(Spell.ConfigDictionaryDir(), std::vector<std::u16string>{u"/dicts"});
  EXPECT_TRUE(Spell.SuggestionsLearning());
  EXPECT_EQ(Spell.SuggestionsLearningDict(), u"/x/l.adl");
  EXPECT_EQ(Spell.ConfigDefaultActiveCustom(), u"/x/c.adu");
  EXPECT_EQ(Spell.ConfigDefaultOptions(), cDefaultSpellOptions);
  EXPECT_EQ(Spell.Options(), 5);
}

}  // namespace
}  // namespace KVSpelling
