#pragma once
// Which Hunspell dictionary files stand for a main dictionary name of the configuration.
// Configurations name main dictionaries as "aussie.adm" and the like; each maps to a Hunspell
// language ("aussie.adm" → en_AU, "british.adm" → en_GB, "american.adm" → en_US; a plain
// language name such as "en_AU" stands for itself). The files <language>.aff and .dic are
// looked for in the configuration's dictionary folders first, then in the system's Hunspell
// folders; when the language is found nowhere, en_GB takes its place.
//
// GUI thread only (the system folder list is process-wide). Nothing here throws.

#include <vector>

#include "Platform/PlatformText.h"

namespace KVSpelling {

using Platform::UnicodeString;

// The system folders searched after the configuration's own (default: /usr/share/hunspell).
void SetHunspellDictionaryFolders(std::vector<UnicodeString> Folders);
const std::vector<UnicodeString>& HunspellDictionaryFolders();

// The Hunspell language a main dictionary name stands for.
UnicodeString HunspellLanguageFor(const UnicodeString& MainDictionary);

struct THunspellFiles {
  UnicodeString Language;  // as found: the asked one or the en_GB fallback; empty = none
  UnicodeString AffFile;
  UnicodeString DicFile;
};

// The files for MainDictionary, searching ConfigFolders first.
THunspellFiles FindHunspellFiles(const UnicodeString& MainDictionary,
                                 const std::vector<UnicodeString>& ConfigFolders);

}  // namespace KVSpelling
