/*
 * Turns a stored class name into the class to construct. Two tables serve this: a register in
 * registration order, and a sorted list of old names that is searched only when the register has
 * no match. A register pointer that is still null means nothing was registered, and lookups and
 * mappings then return without raising. Checks throw inside RegisterOne, while
 * RegPersistentClasses catches the failures and gathers them as text, so start-up runs on. The
 * data version pair stands apart: releasing the tables leaves it set.
 */
#include "Keepsake/ClassRegister.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/TKVPersistFileObject.h"

namespace Keepsake {

using Platform::UnicodeString;

namespace {

// A row of either table. Name is the class's own name in the register and the old stored name in
// the refactor list; Class is what a lookup returns for it.
struct TRegisterEntry {
  UnicodeString Name;
  TPFClass Class;
};

// Registration order matters (AllClasses lists it, the base class comes first), so the
// register is searched linearly; it holds a few dozen classes at most.
std::unique_ptr<std::vector<TRegisterEntry>> PersistentClassRegisterList;
// Kept in case-free name order for the binary search; created on first mapping.
std::unique_ptr<std::vector<TRegisterEntry>> RefactorClassnameRegisterList;
std::string GlobalStartError;
// Zero doubles as "not set yet", which is what SetCurrentVersion tests.
std::uint16_t PCurrentVersion = 0;
std::uint16_t PLowestVersion = 0;

// A file's register list stores each class name behind a length byte.
constexpr std::size_t MaxStoredClassNameLength = 255;

// Class names are byte text, as files and peers carry them: one code unit per byte, so that a
// name read from a register list finds its class whatever bytes it has.
UnicodeString NameOf(const Platform::TClassInfo& Info) { return Bytewell::AnsiString(Info.Name); }

void RegisterOne(const Platform::TClassInfo* Class) {
  if (Class == nullptr)
    throw EInvalidPersistentFileAction("Failed Attempt To Register, Invalid Class::");
  const std::string Name(Class->Name);
  // Must stay ahead of the downcast at the end, which is valid only for a class that passes here.
  if (!Class->InheritsFrom(TKVPersistFileObject::StaticClass())) {
    throw EInvalidPersistentFileAction("Failed Attempt To Register, Invalid Class::" + Name);
  }
  // Ignores letter case because lookups do: after TTestNote, an entry TTESTNOTE could never be
  // found, as the search stops at the first match.
  if (ReferenceClassbyClassName(NameOf(*Class)) != nullptr) {
    throw EInvalidPersistentFileAction("Failed Attempt To Register, Duplicate Name::" + Name);
  }
  if (Name.size() > MaxStoredClassNameLength) {
    throw EInvalidPersistentFileAction("Failed Attempt To Register, Class Name Too Long::" + Name);
  }
  // Only the persistent-class macros make records whose chain reaches TKVPersistFileObject,
  // and they always make a TPersistClassInfo.
  PersistentClassRegisterList->push_back(
      {NameOf(*Class), static_cast<TPFClass>(static_cast<const TPersistClassInfo*>(Class))});
}

}  // namespace

void SetCurrentVersion(std::uint16_t Current, std::uint16_t Lowest) {
  if (PCurrentVersion != 0) {
    throw EInvalidPersistentFileAction("SetCurrentVersion can only be called once. Version::" +
                                       std::to_string(Current) + " is rejected");
  }
  PCurrentVersion = Current;
  PLowestVersion = Lowest;
}

std::uint16_t CurrentVersion() { return PCurrentVersion; }
std::uint16_t LowestVersion() { return PLowestVersion; }

void RegPersistentClasses(std::span<const Platform::TClassInfo* const> Classes) {
  // Lookups test whether the list exists, not whether it has entries, so from this call on an
  // unknown name raises in RefClassByClassName.
  if (!PersistentClassRegisterList) {
    PersistentClassRegisterList = std::make_unique<std::vector<TRegisterEntry>>();
  }
  for (std::size_t I = 0; I < Classes.size(); ++I) {
    // The try sits inside the loop so that a rejected class costs only its own entry and the
    // following ones are still registered.
    try {
      RegisterOne(Classes[I]);
    } catch (const Platform::Exception& E) {
      GlobalStartError += "\r\n" + E.Message() + "::Object=" + std::to_string(I) + "::";
      if (Classes[I] != nullptr) GlobalStartError += std::string(Classes[I]->Name);
    }
  }
}

void RegPersistentClasses(std::initializer_list<const Platform::TClassInfo*> Classes) {
  RegPersistentClasses(
      std::span<const Platform::TClassInfo* const>(Classes.begin(), Classes.size()));
}

TPFClass ReferenceClassbyClassName(std::u16string_view Name) {
  if (!PersistentClassRegisterList) return nullptr;
  for (const TRegisterEntry& Entry : *PersistentClassRegisterList) {
    if (Platform::SameText(Entry.Name, Name)) return Entry.Class;
  }
  return nullptr;
}

TPFClass RefClassByClassName(std::u16string_view Name) {
  if (!PersistentClassRegisterList) return nullptr;
  // The register goes first, so a registered class wins over a mapping of the same name.
  if (TPFClass Found = ReferenceClassbyClassName(Name)) return Found;
  if (RefactorClassnameRegisterList) {
    auto& List = *RefactorClassnameRegisterList;
    auto It = std::lower_bound(List.begin(), List.end(), Name,
                               [](const TRegisterEntry& Entry, std::u16string_view Key) {
                                 return Platform::CompareText(Entry.Name, Key) < 0;
                               });
    // lower_bound yields only the first entry not below Name, so equality needs its own test. With
    // TAncientFolder and TOldNote mapped, TIgnored lands on TOldNote and must still raise.
    if (It != List.end() && Platform::SameText(It->Name, Name)) return It->Class;
  }
  throw EInvalidPersistentFileAction("Object Type " + Platform::UnicodeToUtf8(Name) +
                                     " is Not Registered");
}

void RegisterClassNameRefactor(const Bytewell::AnsiString& OldName,
                               const Platform::TClassInfo* NewClass) {
  if (NewClass == nullptr || !PersistentClassRegisterList) return;
  if (!RefactorClassnameRegisterList) {
    RefactorClassnameRegisterList = std::make_unique<std::vector<TRegisterEntry>>();
  }
  const UnicodeString Old = OldName.UnCompressedToUnicode();
  auto& List = *RefactorClassnameRegisterList;
  // Must compare exactly as RefClassByClassName does, or its binary search would miss entries. The
  // position found also serves as the insertion point below, so List must not change in between.
  auto It = std::lower_bound(List.begin(), List.end(), Old,
                             [](const TRegisterEntry& Entry, const UnicodeString& Key) {
                               return Platform::CompareText(Entry.Name, Key) < 0;
                             });
  if (It != List.end() && Platform::SameText(It->Name, Old)) return;
  // Only the register is asked, so a mapping leads straight to a registered class and never
  // through another mapping.
  TPFClass Replacement = ReferenceClassbyClassName(NameOf(*NewClass));
  if (Replacement == nullptr) {
    throw EInvalidPersistentFileAction("RegisterClassNameRefactor Replacement not found");
  }
  List.insert(It, {Old, Replacement});
}

const std::string& DBGlobalStartError() { return GlobalStartError; }

UnicodeString AllClasses() {
  UnicodeString Result = u"|";
  if (PersistentClassRegisterList) {
    for (const TRegisterEntry& Entry : *PersistentClassRegisterList) Result += Entry.Name + u"|";
  }
  return Result;
}

Bytewell::AnsiChar AnsiChr(std::uint8_t B) { return Bytewell::AnsiChar(B); }

// Uses the normal registration path, so a second call without KillIt between them would be
// collected as a duplicate name.
void RegisterIt() { RegPersistentClasses({&TKVPersistFileObject::StaticClass()}); }

// With the register gone, RefClassByClassName returns nullptr even for old names that are still
// mapped.
void KillIt() { PersistentClassRegisterList.reset(); }

void ReleaseClassRegister() {
  PersistentClassRegisterList.reset();
  RefactorClassnameRegisterList.reset();
  GlobalStartError.clear();
}

}  // namespace Keepsake
