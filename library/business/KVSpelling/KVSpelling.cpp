/*
 * Creates, configures and frees the unit's spell controller, while
 * TAddictSpell::GlobalLiveController() decides whether one has to be made at all.
 * GetGlobalLiveController chooses by the configuration file: when it exists, a new controller is
 * attached to it, otherwise CreateLiveController applies the defaults, runs Setup and saves. A
 * controller made elsewhere is returned as it is and never stored in GUnitController.
 */
#include "KVSpelling/KVSpelling.h"

#include <memory>

#include "KVProcCl/SpecialFolders.h"
#include "Platform/DebugOutput.h"
#include "Platform/FileServices.h"

namespace KVSpelling {

namespace {

std::unique_ptr<TAddictSpell> GUnitController;

}  // namespace

UnicodeString SpellConfigFileName() {
  const UnicodeString Folder = KVProcCl::AppDataFolder() + u"/AdictSpell/";
  const UnicodeString FileName = Folder + u"%UserProfile%_Spell.cfg";
  if (!Platform::FileExists(FileName)) Platform::ForceDirectories(Folder);
  return FileName;
}

void SetSpellDefaults(TAddictSpell* Controller) {
  if (Controller == nullptr) return;
  const UnicodeString Config = SpellConfigFileName();
  Controller->ConfigAvailableMain().clear();
  Controller->ConfigDictionaryDir().clear();
  Controller->ConfigDictionaryDir().push_back(Platform::ExtractFileDir(Config));
  Controller->ConfigDictionaryDir().push_back(u"%AppDir%");
  // Unlike the two lists above, this one is not cleared: entries already there stay and move back
  // one place.
  Controller->ConfigDefaultMain().insert(Controller->ConfigDefaultMain().begin(), u"aussie.adm");
  Controller->SetSuggestionsLearningDict(Platform::ChangeFileExt(Config, u".adl"));
  Controller->SetSuggestionsLearning(true);
  Controller->SetSuggestionsLearningDict(Platform::ChangeFileExt(Config, u".adl"));
  // Only the extension changes, so the name becomes "%UserProfile%_Spell.adu" in the same folder.
  Controller->SetConfigDefaultActiveCustom(Platform::ChangeFileExt(Config, u".adu"));
  Controller->SetConfigDefaultOptions(cDefaultSpellOptions);
  Controller->SetConfigAvailableOptions(cAvailableSpellOptions);
  Controller->SetConfigFilename(Config);
  Controller->SetConfigStorage(TConfigStorage::csFile);
}

bool CreateLiveController() {
  if (TAddictSpell::GlobalLiveController() != nullptr) return false;
  GUnitController = std::make_unique<TAddictSpell>();
  // The defaults come first so that Setup starts from them; saving comes last so that the file
  // name is set and changes made in Setup are kept.
  SetSpellDefaults(GUnitController.get());
  GUnitController->Setup();
  GUnitController->SaveConfiguration();
  return true;
}

TAddictSpell* GetGlobalLiveController() {
  if (TAddictSpell::GlobalLiveController() == nullptr) {
    const UnicodeString Config = SpellConfigFileName();
    if (Platform::FileExists(Config)) {
      GUnitController = std::make_unique<TAddictSpell>();
      GUnitController->SetConfigFilename(Config);
      GUnitController->SetConfigStorage(TConfigStorage::csFile);
    } else {
      CreateLiveController();
    }
  }
  return TAddictSpell::GlobalLiveController();
}

void KVSpellingShutDown() {
  GUnitController.reset();
  // Asked after the reset, since before it the unit's own controller would be reported too.
  if (TAddictSpell::GlobalLiveController() != nullptr) {
    Platform::OutputDebugString(u"Spelling GetGlobalLiveController Created but not Destroyed");
  }
}

}  // namespace KVSpelling
