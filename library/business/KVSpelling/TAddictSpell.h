#pragma once
// TAddictSpell: a spell-check controller. It holds the spelling configuration (main
// dictionaries, dictionary folders, learning and custom dictionaries, options), keeps it in its
// configuration file, and answers whether a word is spelt right, with Hunspell dictionaries.
//
// The process's global live controller is the first controller made while none lives; it stays
// so until it is destroyed (GlobalLiveController answers it, or nullptr).
//
// Configuration: with ConfigStorage csFile and a ConfigFilename whose file exists, the stored
// values replace the controller's as soon as both are set (LoadConfiguration);
// SaveConfiguration writes them. Words listed one per line in the learning dictionary (.adl)
// and the active custom dictionary (.adu) are always right.
//
// Setup runs the options dialog through the installed hook (BusinessWidgets installs its own
// dialog); without a hook it does nothing, so a program without windows never blocks.
//
// GUI thread only. Hunspell's own failures give no dictionary (every word passes); nothing
// here throws.

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "KVSpelling/SpellChecking.h"
#include "KVSpelling/SpellOptions.h"
#include "Platform/PlatformText.h"

class Hunspell;

namespace KVSpelling {

using Platform::UnicodeString;

enum class TConfigStorage { csNone, csFile };

class TAddictSpell;

// Shows the options dialog for Controller, modally, and applies what the user chose.
using TSpellSetupHook = std::function<void(TAddictSpell& Controller)>;

// Installs the hook (an empty function removes it); answers the one installed before.
TSpellSetupHook SetSpellSetupHook(TSpellSetupHook Hook);

class TAddictSpell {
 public:
  TAddictSpell();
  ~TAddictSpell();
  TAddictSpell(const TAddictSpell&) = delete;
  TAddictSpell& operator=(const TAddictSpell&) = delete;

  static TAddictSpell* GlobalLiveController();

  // The main dictionaries a user may choose from.
  std::vector<UnicodeString>& ConfigAvailableMain() { return FConfigAvailableMain; }
  // The folders searched for dictionaries before the system's own.
  std::vector<UnicodeString>& ConfigDictionaryDir() { return FConfigDictionaryDir; }
  // The main dictionaries in use, the primary one first.
  std::vector<UnicodeString>& ConfigDefaultMain() { return FConfigDefaultMain; }
  const std::vector<UnicodeString>& ConfigDefaultMain() const { return FConfigDefaultMain; }

  UnicodeString SuggestionsLearningDict() const { return FSuggestionsLearningDict; }
  void SetSuggestionsLearningDict(const UnicodeString& Value);
  bool SuggestionsLearning() const { return FSuggestionsLearning; }
  void SetSuggestionsLearning(bool Value) { FSuggestionsLearning = Value; }
  UnicodeString ConfigDefaultActiveCustom() const { return FConfigDefaultActiveCustom; }
  void SetConfigDefaultActiveCustom(const UnicodeString& Value);

  // The options a new configuration starts with, and those the user may change.
  TSpellOptions ConfigDefaultOptions() const { return FConfigDefaultOptions; }
  void SetConfigDefaultOptions(TSpellOptions Value) { FConfigDefaultOptions = Value; }
  TSpellOptions ConfigAvailableOptions() const { return FConfigAvailableOptions; }
  void SetConfigAvailableOptions(TSpellOptions Value) { FConfigAvailableOptions = Value; }
  // The options in force: the stored or chosen ones, else the default ones.
  TSpellOptions Options() const { return FOptionsChosen ? FOptions : FConfigDefaultOptions; }
  void SetOptions(TSpellOptions Value);

  UnicodeString ConfigFilename() const { return FConfigFilename; }
  void SetConfigFilename(const UnicodeString& Value);
  TConfigStorage ConfigStorage() const { return FConfigStorage; }
  void SetConfigStorage(TConfigStorage Value);

  void LoadConfiguration();
  void SaveConfiguration();

  // Runs the options dialog through the installed hook; nothing without one.
  void Setup();

  // The Hunspell languages in use ("en_AU"), primary first; loads them on first use.
  std::vector<UnicodeString> ActiveDictionaries();
  // True for a word the dictionaries, the learning or the custom dictionary know; true for
  // every word while no dictionary could be loaded.
  bool IsCorrect(const UnicodeString& Word);
  // The words of Text to underline under the options in force.
  std::vector<TSpellWord> MisspeltWords(const UnicodeString& Text);

 private:
  void EnsureLoaded();
  void ConfigurationChanged() { FLoaded = false; }

  std::vector<UnicodeString> FConfigAvailableMain;
  std::vector<UnicodeString> FConfigDictionaryDir;
  std::vector<UnicodeString> FConfigDefaultMain;
  UnicodeString FSuggestionsLearningDict;
  bool FSuggestionsLearning = false;
  UnicodeString FConfigDefaultActiveCustom;
  TSpellOptions FConfigDefaultOptions = 0;
  TSpellOptions FConfigAvailableOptions = cAvailableSpellOptions;
  TSpellOptions FOptions = 0;
  bool FOptionsChosen = false;
  UnicodeString FConfigFilename;
  TConfigStorage FConfigStorage = TConfigStorage::csNone;

  bool FLoaded = false;
  std::vector<UnicodeString> FLoadedMains;
  std::vector<UnicodeString> FLoadedFolders;
  std::vector<UnicodeString> FLanguages;
  std::vector<std::unique_ptr<Hunspell>> FDictionaries;
  std::set<UnicodeString> FKnownWords;
};

}  // namespace KVSpelling
