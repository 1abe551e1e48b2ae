/*
 * Decides where spelling configurations are kept. Opening a store asks the installed factory if
 * there is one; otherwise it answers a thin adapter over a memory store chosen by file name. The
 * caller owns and drops the adapter, while the values stay behind for the next opening of that
 * name.
 */
#include "KVSpelling/TSpellConfigStore.h"

#include <map>

namespace KVSpelling {

namespace {

// One memory store per file name, for the process's lifetime.
UiSeam::MemorySettings& MemoryStoreOf(const UnicodeString& FileName) {
  static std::map<UnicodeString, UiSeam::MemorySettings> Stores;
  // A name seen for the first time gets an empty store. A std::map does not move its elements when
  // others are added, so the references held by open adapters stay valid.
  return Stores[FileName];
}

TSpellConfigStoreFactory& InstalledFactory() {
  static TSpellConfigStoreFactory Factory;
  return Factory;
}

// What a controller opens on a file name while no factory is installed: that name's memory
// store, which outlives every opening.
class TMemorySpellConfigStore : public UiSeam::Settings {
 public:
  explicit TMemorySpellConfigStore(const UnicodeString& FileName)
      : FStore(MemoryStoreOf(FileName)) {}

  UnicodeString ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                           const UnicodeString& Default) override {
    return FStore.ReadString(Section, Ident, Default);
  }
  void WriteString(const UnicodeString& Section, const UnicodeString& Ident,
                   const UnicodeString& Value) override {
    FStore.WriteString(Section, Ident, Value);
  }
  bool ValueExists(const UnicodeString& Section, const UnicodeString& Ident) override {
    return FStore.ValueExists(Section, Ident);
  }
  void DeleteKey(const UnicodeString& Section, const UnicodeString& Ident) override {
    FStore.DeleteKey(Section, Ident);
  }
  void EraseSection(const UnicodeString& Section) override { FStore.EraseSection(Section); }

 private:
  // Shared, not owned: two adapters opened on the same name see each other's writes at once.
  UiSeam::MemorySettings& FStore;
};

}  // namespace

TSpellConfigStoreFactory SetSpellConfigStoreFactory(TSpellConfigStoreFactory Factory) {
  TSpellConfigStoreFactory Previous = std::move(InstalledFactory());
  InstalledFactory() = std::move(Factory);
  return Previous;
}

std::unique_ptr<UiSeam::Settings> OpenSpellConfigStore(const UnicodeString& FileName) {
  // The factory is looked up at each opening, so installing another one leaves stores already open
  // as they are.
  if (InstalledFactory()) return InstalledFactory()(FileName);
  return std::make_unique<TMemorySpellConfigStore>(FileName);
}

}  // namespace KVSpelling
