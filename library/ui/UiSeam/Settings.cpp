/*
 * Layers integers and flags over stored texts, so a store supplies only the text operations: a
 * flag goes through the integer pair, which goes through the string pair. The in-memory store
 * keeps its values in one map keyed by section and name together.
 */
#include "UiSeam/Settings.h"

namespace UiSeam {

std::int32_t Settings::ReadInteger(const UnicodeString& Section, const UnicodeString& Ident,
                                   std::int32_t Default) {
  // Checked first because a missing value has no text to convert; a stored "12x" gets past this
  // and gives Default in the conversion.
  if (!ValueExists(Section, Ident)) return Default;
  return Platform::StrToIntDef(ReadString(Section, Ident, u""), Default);
}

void Settings::WriteInteger(const UnicodeString& Section, const UnicodeString& Ident,
                            std::int32_t Value) {
  WriteString(Section, Ident, Platform::IntToStr(Value));
}

bool Settings::ReadBool(const UnicodeString& Section, const UnicodeString& Ident, bool Default) {
  // Default travels as 1 or 0, so it also answers for a stored text that is no integer.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void Settings::WriteBool(const UnicodeString& Section, const UnicodeString& Ident, bool Value) {
  WriteInteger(Section, Ident, Value ? 1 : 0);
}

UnicodeString MemorySettings::ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                                         const UnicodeString& Default) {
  auto Found = FValues.find({Section, Ident});
  return Found == FValues.end() ? Default : Found->second;
}

void MemorySettings::WriteString(const UnicodeString& Section, const UnicodeString& Ident,
                                 const UnicodeString& Value) {
  FValues[{Section, Ident}] = Value;
}

bool MemorySettings::ValueExists(const UnicodeString& Section, const UnicodeString& Ident) {
  return FValues.count({Section, Ident}) != 0;
}

void MemorySettings::DeleteKey(const UnicodeString& Section, const UnicodeString& Ident) {
  FValues.erase({Section, Ident});
}

void MemorySettings::EraseSection(const UnicodeString& Section) {
  // erase returns the item after the removed one; stepping on from an erased iterator would be
  // undefined.
  for (auto Item = FValues.begin(); Item != FValues.end();)
    Item = Item->first.first == Section ? FValues.erase(Item) : std::next(Item);
}

}  // namespace UiSeam
