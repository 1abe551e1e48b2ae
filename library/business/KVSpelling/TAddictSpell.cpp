/*
 * Keeps a controller's settings in step with its configuration store and answers spelling
 * questions from Hunspell dictionaries and word lists. Dictionaries load lazily: setters and
 * loading only mark them stale, and the next question goes through EnsureLoaded, which rebuilds
 * them if needed. A text is cut into words by the free function MisspeltWords, which asks
 * IsCorrect about each word the options leave. The global live controller and the setup hook are
 * shared by the whole process.
 */
#include "KVSpelling/TAddictSpell.h"

#include <hunspell.hxx>

#include "KVSpelling/HunspellDictionaries.h"
#include "KVSpelling/TSpellConfigStore.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/TStringList.h"

namespace KVSpelling {

namespace {

// Not owned: the constructor fills it when it is empty, and the destructor clears it only for the
// controller it points to.
TAddictSpell* GGlobalLive = nullptr;

// A static inside the function is built on first use, so a hook can be installed even while other
// globals are still being initialised.
TSpellSetupHook& InstalledSetupHook() {
  static TSpellSetupHook Hook;
  return Hook;
}

// The configuration file's layout: one section, lists as a count and numbered entries.
constexpr char16_t cSection[] = u"Spelling";

void WriteList(UiSeam::Settings& Store, const UnicodeString& Name,
               const std::vector<UnicodeString>& List) {
  // A list MainDictionary of two entries becomes MainDictionaryCount = 2, MainDictionary0 and
  // MainDictionary1. Reading stops at the count, so higher numbered entries left by a longer list
  // are ignored.
  Store.WriteString(cSection, Name + u"Count", Platform::IntToStr(List.size()));
  for (std::size_t I = 0; I < List.size(); ++I) {
    Store.WriteString(cSection, Name + Platform::IntToStr(I), List[I]);
  }
}

void ReadList(UiSeam::Settings& Store, const UnicodeString& Name,
              std::vector<UnicodeString>& List) {
  // A missing count leaves the controller's list as it was, while a stored count of 0 empties it.
  if (!Store.ValueExists(cSection, Name + u"Count")) return;
  const int Count = Platform::StrToIntDef(Store.ReadString(cSection, Name + u"Count", u"0"), 0);
  List.clear();
  for (int I = 0; I < Count; ++I) {
    List.push_back(Store.ReadString(cSection, Name + Platform::IntToStr(I), u""));
  }
}

void ReadText(UiSeam::Settings& Store, const UnicodeString& Name, UnicodeString& Value) {
  if (Store.ValueExists(cSection, Name)) Value = Store.ReadString(cSection, Name, Value);
}

template <typename T>
bool ReadNumber(UiSeam::Settings& Store, const UnicodeString& Name, T& Value) {
  if (!Store.ValueExists(cSection, Name)) return false;
  // The present value is the fallback, so text that is not a number leaves it unchanged.
  Value = static_cast<T>(Platform::StrToIntDef(Store.ReadString(cSection, Name, u""), Value));
  return true;
}

// Adds the words of a word list file, one per line, lower-cased; lines starting with '#' are
// remarks. A list that cannot be read adds nothing: spelling goes on without it.
void AddWordsOfFile(const UnicodeString& FileName, std::set<UnicodeString>& Words) {
  if (FileName.empty() || !Platform::FileExists(FileName)) return;
  Platform::TStringList Lines;
  try {
    Lines.LoadFromFile(FileName);
  } catch (const Platform::Exception&) {
    return;
  }
  for (int I = 0; I < Lines.Count(); ++I) {
    const UnicodeString Word = Platform::Trim(Lines.Get(I));
    // Trimming comes first, so an indented '#' also marks a remark. The words are stored in lower
    // case because IsCorrect looks them up that way.
    if (!Word.empty() && Word[0] != u'#') Words.insert(Platform::LowerCase(Word));
  }
}

// A word in the dictionary's own encoding; a word a single-byte dictionary cannot hold comes
// back empty and is not in it.
std::string WordForDictionary(const Hunspell& Dictionary, const UnicodeString& Word) {
  if (Dictionary.get_dict_encoding() == "UTF-8") return Platform::UnicodeToUtf8(Word);
  std::string Bytes;
  for (const char16_t C : Word) {
    if (C > 0xFF) return std::string();
    Bytes.push_back(static_cast<char>(C));
  }
  return Bytes;
}

}  // namespace

TSpellSetupHook SetSpellSetupHook(TSpellSetupHook Hook) {
  TSpellSetupHook Previous = std::move(InstalledSetupHook());
  InstalledSetupHook() = std::move(Hook);
  return Previous;
}

TAddictSpell::TAddictSpell() {
  if (GGlobalLive == nullptr) GGlobalLive = this;
}

TAddictSpell::~TAddictSpell() {
  if (GGlobalLive == this) GGlobalLive = nullptr;
}

TAddictSpell* TAddictSpell::GlobalLiveController() { return GGlobalLive; }

void TAddictSpell::SetSuggestionsLearningDict(const UnicodeString& Value) {
  FSuggestionsLearningDict = Value;
  ConfigurationChanged();
}

void TAddictSpell::SetConfigDefaultActiveCustom(const UnicodeString& Value) {
  FConfigDefaultActiveCustom = Value;
  ConfigurationChanged();
}

void TAddictSpell::SetOptions(TSpellOptions Value) {
  FOptions = Value;
  // The flag is needed because 0 is a valid choice: without it, an empty set could not be told
  // from options never set, and Options() would answer the defaults.
  FOptionsChosen = true;
  ConfigurationChanged();
}

void TAddictSpell::SetConfigFilename(const UnicodeString& Value) {
  FConfigFilename = Value;
  // This setter and SetConfigStorage both try to load, so they may be called in either order; the
  // first call finds the other half missing and returns.
  LoadConfiguration();
}

void TAddictSpell::SetConfigStorage(TConfigStorage Value) {
  FConfigStorage = Value;
  LoadConfiguration();
}

void TAddictSpell::LoadConfiguration() {
  if (FConfigStorage != TConfigStorage::csFile || FConfigFilename.empty() ||
      !Platform::FileExists(FConfigFilename)) {
    return;
  }
  const std::unique_ptr<UiSeam::Settings> Store = OpenSpellConfigStore(FConfigFilename);
  ReadList(*Store, u"AvailableMain", FConfigAvailableMain);
  ReadList(*Store, u"DictionaryFolder", FConfigDictionaryDir);
  ReadList(*Store, u"MainDictionary", FConfigDefaultMain);
  ReadText(*Store, u"LearningDictionary", FSuggestionsLearningDict);
  int Learning = FSuggestionsLearning ? 1 : 0;
  if (ReadNumber(*Store, u"Learning", Learning)) FSuggestionsLearning = Learning != 0;
  ReadText(*Store, u"CustomDictionary", FConfigDefaultActiveCustom);
  ReadNumber(*Store, u"DefaultOptions", FConfigDefaultOptions);
  ReadNumber(*Store, u"AvailableOptions", FConfigAvailableOptions);
  // Without a stored value the default options stay in force, including a default just read above.
  if (ReadNumber(*Store, u"Options", FOptions)) FOptionsChosen = true;
  // The word list file names may have changed, and EnsureLoaded does not compare those.
  ConfigurationChanged();
}

void TAddictSpell::SaveConfiguration() {
  if (FConfigStorage != TConfigStorage::csFile || FConfigFilename.empty()) return;
  const std::unique_ptr<UiSeam::Settings> Store = OpenSpellConfigStore(FConfigFilename);
  WriteList(*Store, u"AvailableMain", FConfigAvailableMain);
  WriteList(*Store, u"DictionaryFolder", FConfigDictionaryDir);
  WriteList(*Store, u"MainDictionary", FConfigDefaultMain);
  Store->WriteString(cSection, u"LearningDictionary", FSuggestionsLearningDict);
  Store->WriteString(cSection, u"Learning", FSuggestionsLearning ? u"1" : u"0");
  Store->WriteString(cSection, u"CustomDictionary", FConfigDefaultActiveCustom);
  Store->WriteString(cSection, u"DefaultOptions", Platform::IntToStr(FConfigDefaultOptions));
  Store->WriteString(cSection, u"AvailableOptions", Platform::IntToStr(FConfigAvailableOptions));
  // Writes the options in force, so defaults saved here count as chosen options when read back.
  Store->WriteString(cSection, u"Options", Platform::IntToStr(Options()));
}

void TAddictSpell::Setup() {
  // Copied first: the dialog may install another hook while it runs.
  const TSpellSetupHook Hook = InstalledSetupHook();
  if (Hook) Hook(*this);
}

void TAddictSpell::EnsureLoaded() {
  // The lists are handed out by reference, so a change to them is noticed by comparing what
  // the dictionaries were loaded from.
  std::vector<UnicodeString> Mains = FConfigDefaultMain;
  // Only the copy is shortened, so the other main dictionaries return once the option is switched
  // off.
  if (HasOption(Options(), TSpellOption::soPrimaryOnly) && Mains.size() > 1) Mains.resize(1);
  // FLoaded covers what the comparison leaves out: the setters of the word list files clear it.
  if (FLoaded && FLoadedMains == Mains && FLoadedFolders == FConfigDictionaryDir) return;

  FDictionaries.clear();
  FLanguages.clear();
  FKnownWords.clear();
  for (const UnicodeString& Main : Mains) {
    const THunspellFiles Files = FindHunspellFiles(Main, FConfigDictionaryDir);
    // A name without dictionary files is skipped, so FDictionaries and FLanguages stay parallel
    // and may be shorter than Mains.
    if (Files.Language.empty()) continue;
    FDictionaries.push_back(
        std::make_unique<Hunspell>(Platform::UnicodeToUtf8(Files.AffFile).c_str(),
                                   Platform::UnicodeToUtf8(Files.DicFile).c_str()));
    FLanguages.push_back(Files.Language);
  }
  AddWordsOfFile(FSuggestionsLearningDict, FKnownWords);
  AddWordsOfFile(FConfigDefaultActiveCustom, FKnownWords);
  FLoadedMains = std::move(Mains);
  FLoadedFolders = FConfigDictionaryDir;
  FLoaded = true;
}

std::vector<UnicodeString> TAddictSpell::ActiveDictionaries() {
  EnsureLoaded();
  return FLanguages;
}

bool TAddictSpell::IsCorrect(const UnicodeString& Word) {
  EnsureLoaded();
  // Known words match in any case: "Velmorian" in a list also passes "velmorian".
  if (FKnownWords.count(Platform::LowerCase(Word)) != 0) return true;
  if (FDictionaries.empty()) return true;
  for (const std::unique_ptr<Hunspell>& Dictionary : FDictionaries) {
    // One dictionary accepting the word is enough. An empty result means this dictionary's
    // encoding cannot hold the word, so the next one is asked.
    const std::string Bytes = WordForDictionary(*Dictionary, Word);
    if (!Bytes.empty() && Dictionary->spell(Bytes)) return true;
  }
  return false;
}

std::vector<TSpellWord> TAddictSpell::MisspeltWords(const UnicodeString& Text) {
  // The namespace must be named here, since the plain name would find this member function instead
  // of the free one.
  return KVSpelling::MisspeltWords(Text, Options(),
                                   [this](const UnicodeString& Word) { return IsCorrect(Word); });
}

}  // namespace KVSpelling
