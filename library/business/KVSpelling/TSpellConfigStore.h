#pragma once
// Where a spelling controller keeps its configuration: an ini-style store (sections of named
// text values) opened on the configuration file's one fixed name. A program with windows
// installs a factory that opens a QSettings ini file (BusinessWidgets); without one, the values
// live in memory for the process's lifetime, keyed by file name, so a program without windows
// reads back what it wrote but leaves no file behind.
//
// GUI thread only. Nothing here throws.

#include <functional>
#include <memory>

#include "Platform/PlatformText.h"

namespace KVSpelling {

using Platform::UnicodeString;

class TSpellConfigStore {
 public:
  virtual ~TSpellConfigStore() = default;
  virtual UnicodeString ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                                   const UnicodeString& Default) = 0;
  virtual void WriteString(const UnicodeString& Section, const UnicodeString& Ident,
                           const UnicodeString& Value) = 0;
  virtual bool ValueExists(const UnicodeString& Section, const UnicodeString& Ident) = 0;
};

using TSpellConfigStoreFactory =
    std::function<std::unique_ptr<TSpellConfigStore>(const UnicodeString& FileName)>;

// Installs the factory (an empty function goes back to memory); answers the one before.
TSpellConfigStoreFactory SetSpellConfigStoreFactory(TSpellConfigStoreFactory Factory);

// A store on FileName from the installed factory, or the memory one.
std::unique_ptr<TSpellConfigStore> OpenSpellConfigStore(const UnicodeString& FileName);

}  // namespace KVSpelling
