/*
 * Keeps the dialog class records in a function-local static map, keyed by name. Registration fills
 * it, lookup answers raw pointers to its records, and clearing destroys them, after which pointers
 * handed out earlier must not be used.
 */
#include "KvDbGeneralBaseObjs/TEditDialogClass.h"

#include <map>

namespace KvDbGeneralBaseObjs {

namespace {

// The transparent std::less<> lets find take a string_view without building a std::string.
std::map<std::string, std::unique_ptr<TEditDialogClass>, std::less<>>& Registered() {
  static std::map<std::string, std::unique_ptr<TEditDialogClass>, std::less<>> Classes;
  return Classes;
}

}  // namespace

TEditDialogClassRef RegisterEditDialogClass(TEditDialogClass AClass) {
  // A new name gets an empty slot here, so a null Slot means a first registration.
  std::unique_ptr<TEditDialogClass>& Slot = Registered()[AClass.Name];
  if (Slot) {
    Slot->Create = std::move(AClass.Create);
  } else {
    Slot = std::make_unique<TEditDialogClass>(std::move(AClass));
  }
  return Slot.get();
}

TEditDialogClassRef FindEditDialogClass(std::string_view AName) {
  const auto Found = Registered().find(AName);
  return Found != Registered().end() ? Found->second.get() : nullptr;
}

void ClearEditDialogClasses() { Registered().clear(); }

}  // namespace KvDbGeneralBaseObjs
