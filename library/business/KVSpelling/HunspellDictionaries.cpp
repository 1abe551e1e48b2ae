/*
 * Turns a configured dictionary name into a language and searches folders for its pair of files,
 * with a second search for en_GB when the first fails. Each search reads the system folder list
 * anew, so a changed list applies from the next search on.
 */
#include "KVSpelling/HunspellDictionaries.h"

#include "Platform/FileServices.h"

namespace KVSpelling {

namespace {

std::vector<UnicodeString>& SystemFolders() {
  static std::vector<UnicodeString> Folders{u"/usr/share/hunspell"};
  return Folders;
}

THunspellFiles FindLanguage(const UnicodeString& Language,
                            const std::vector<UnicodeString>& ConfigFolders) {
  std::vector<UnicodeString> Folders = ConfigFolders;
  Folders.insert(Folders.end(), SystemFolders().begin(), SystemFolders().end());
  for (const UnicodeString& Folder : Folders) {
    // "%AppDir%" and other placeholders name no folder here; they simply find nothing.
    const UnicodeString Base = Platform::IncludeTrailingPathDelimiter(Folder) + Language;
    // Both files must lie in the same folder; a folder with only one of them is passed over and
    // the search goes on.
    if (Platform::FileExists(Base + u".aff") && Platform::FileExists(Base + u".dic")) {
      return {Language, Base + u".aff", Base + u".dic"};
    }
  }
  return {};
}

}  // namespace

void SetHunspellDictionaryFolders(std::vector<UnicodeString> Folders) {
  SystemFolders() = std::move(Folders);
}

const std::vector<UnicodeString>& HunspellDictionaryFolders() { return SystemFolders(); }

UnicodeString HunspellLanguageFor(const UnicodeString& MainDictionary) {
  // The lower-case copy serves the comparisons only; a plain language name is returned as given,
  // because file names can be case-sensitive.
  const UnicodeString Name = Platform::LowerCase(MainDictionary);
  if (Name == u"aussie.adm") return u"en_AU";
  if (Name == u"british.adm") return u"en_GB";
  if (Name == u"american.adm") return u"en_US";
  // An .adm name without a language of its own, such as "french.adm", becomes en_GB.
  if (Platform::ExtractFileExt(Name) == u".adm") return u"en_GB";
  return MainDictionary;
}

THunspellFiles FindHunspellFiles(const UnicodeString& MainDictionary,
                                 const std::vector<UnicodeString>& ConfigFolders) {
  THunspellFiles Files = FindLanguage(HunspellLanguageFor(MainDictionary), ConfigFolders);
  if (Files.Language.empty()) Files = FindLanguage(u"en_GB", ConfigFolders);
  return Files;
}

}  // namespace KVSpelling
