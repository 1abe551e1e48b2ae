// The address's texts that carry the configured labels of the alternative values: the header
// of a grid of address keys and the values as captions.

#include <exception>

#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "Textloom/CharFilters.h"

namespace KVDbGeneralObj {

namespace {

// The global address database's configuration manager; nullptr without one.
TCoreConfigManager* GlobalManager() {
  TAddressDb* Db = GlobalAddressDb();
  return Db != nullptr ? Db->GetConfigurationObj() : nullptr;
}

// A label as a caption shows it: letters, digits and blanks.
AnsiString LabelText(const AnsiString& Label) {
  AnsiString Text = Label;
  Textloom::AlphaNumericOnly(Text, false);
  return Text;
}

AnsiString AsCaption(const AnsiString& Value, const AnsiString TCoreConfigManager::*Label) {
  if (Value.IsEmpty() || Value == "No Details Loaded") return AnsiString();
  TCoreConfigManager* Manager = nullptr;
  try {
    Manager = GlobalManager();
  } catch (const std::exception&) {
    // A caption is shown whatever the database says: the value alone, then.
  }
  if (Manager == nullptr) return Value;
  return LabelText(Manager->*Label) + "::" + Value;
}

}  // namespace

AnsiString TKVDbAddressOnly::HeaderStreetAddress() {
  const AnsiString Base = " Street Name | St/Av|Suburb/PostCode | House # | Location/Building ";
  try {
    AnsiString Header = Base + "| Residents ";
    if (TCoreConfigManager* Manager = GlobalManager()) {
      Header = Header + "|" + LabelText(Manager->AddressAlt1LabelValue) + "|" +
               LabelText(Manager->AddressAlt2LabelValue) + "|" + "Notes";
    }
    return Header;
  } catch (const std::exception&) {
    return Base;
  }
}

AnsiString TKVDbAddressOnly::AltValue1AsCaption() const {
  return AsCaption(AddressAlt1Value(), &TCoreConfigManager::AddressAlt1LabelValue);
}

AnsiString TKVDbAddressOnly::AltValue2AsCaption() const {
  return AsCaption(AddressAlt2Value(), &TCoreConfigManager::AddressAlt2LabelValue);
}

}  // namespace KVDbGeneralObj
