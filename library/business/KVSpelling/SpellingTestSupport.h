#pragma once
// A scratch application data folder for one spelling test, with the setup hook counting its
// calls; everything process-wide the test touched is put back when it ends.

#include <cstdlib>
#include <string>

#include "KVSpelling/HunspellDictionaries.h"
#include "KVSpelling/KVSpelling.h"
#include "KVSpelling/TSpellConfigStore.h"
#include "PlatformTesting/TempDir.h"

namespace KVSpelling::Testing {

class TScratchProfile {
 public:
  TScratchProfile() {
    setenv("XDG_DATA_HOME", FDir.Path().c_str(), 1);
    SetSpellSetupHook([this](TAddictSpell& Controller) {
      ++SetupCalls;
      LastSetup = &Controller;
    });
  }
  ~TScratchProfile() {
    KVSpellingShutDown();
    SetSpellSetupHook(nullptr);
    SetSpellConfigStoreFactory(nullptr);
    SetHunspellDictionaryFolders({u"/usr/share/hunspell"});
  }

  std::string SpellFolder() const { return FDir.Path() + "/AdictSpell"; }
  std::string ConfigFile() const { return SpellFolder() + "/%UserProfile%_Spell.cfg"; }
  const PlatformTesting::TTempDir& Dir() const { return FDir; }

  int SetupCalls = 0;
  TAddictSpell* LastSetup = nullptr;

 private:
  PlatformTesting::TTempDir FDir;
};

}  // namespace KVSpelling::Testing
