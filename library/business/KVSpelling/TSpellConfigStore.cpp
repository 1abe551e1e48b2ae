#include "KVSpelling/TSpellConfigStore.h"

#include <map>
#include <tuple>

namespace KVSpelling {

namespace {

using TMemoryValues =
    std::map<std::tuple<UnicodeString, UnicodeString, UnicodeString>, UnicodeString>;

TMemoryValues& MemoryValues() {
  static TMemoryValues Values;
  return Values;
}

TSpellConfigStoreFactory& InstalledFactory() {
  static TSpellConfigStoreFactory Factory;
  return Factory;
}

class TMemorySpellConfigStore : public TSpellConfigStore {
 public:
  explicit TMemorySpellConfigStore(UnicodeString FileName) : FFileName(std::move(FileName)) {}

  UnicodeString ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                           const UnicodeString& Default) override {
    const auto Found = MemoryValues().find({FFileName, Section, Ident});
    return Found == MemoryValues().end() ? Default : Found->second;
  }
  void WriteString(const UnicodeString& Section, const UnicodeString& Ident,
                   const UnicodeString& Value) override {
    MemoryValues()[{FFileName, Section, Ident}] = Value;
  }
  bool ValueExists(const UnicodeString& Section, const UnicodeString& Ident) override {
    return MemoryValues().count({FFileName, Section, Ident}) != 0;
  }

 private:
  UnicodeString FFileName;
};

}  // namespace

TSpellConfigStoreFactory SetSpellConfigStoreFactory(TSpellConfigStoreFactory Factory) {
  TSpellConfigStoreFactory Previous = std::move(InstalledFactory());
  InstalledFactory() = std::move(Factory);
  return Previous;
}

std::unique_ptr<TSpellConfigStore> OpenSpellConfigStore(const UnicodeString& FileName) {
  if (InstalledFactory()) return InstalledFactory()(FileName);
  return std::make_unique<TMemorySpellConfigStore>(FileName);
}

}  // namespace KVSpelling
