#pragma once
// Where a spelling controller keeps its configuration: the UI seam's ini-style settings store,
// opened on the configuration file's one fixed name (not the application's own settings). A
// program with windows installs a factory that opens a QSettings ini file (BusinessWidgets);
// without one, the values live in memory for the process's lifetime, keyed by file name, so a
// program without windows reads back what it wrote but leaves no file behind.
//
// GUI thread only. Nothing here throws.

#include <functional>
#include <memory>

#include "Platform/PlatformText.h"
#include "UiSeam/Settings.h"

namespace KVSpelling {

using Platform::UnicodeString;

using TSpellConfigStoreFactory =
    std::function<std::unique_ptr<UiSeam::Settings>(const UnicodeString& FileName)>;

// Installs the factory (an empty function goes back to memory); answers the one before.
TSpellConfigStoreFactory SetSpellConfigStoreFactory(TSpellConfigStoreFactory Factory);

// A store on FileName from the installed factory, or the memory one.
std::unique_ptr<UiSeam::Settings> OpenSpellConfigStore(const UnicodeString& FileName);

}  // namespace KVSpelling
