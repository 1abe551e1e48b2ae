/*
 * Turns a spelling option into its name through a table indexed by the enum's value, so the table
 * must keep the enum's order.
 */
#include "KVSpelling/SpellOptions.h"

namespace KVSpelling {

const char* SpellOptionName(TSpellOption Option) {
  static const char* const Names[cSpellOptionCount] = {
      "soLiveSpelling", "soLiveCorrect", "soUpcase",        "soNumbers",     "soHTML",
      "soInternet",     "soQuoted",      "soAbbreviations", "soPrimaryOnly", "soRepeated",
      "soDUalCaps",     "soUser1",       "soUser2",         "soUser3",       "soUser4"};
  const auto Index = static_cast<unsigned>(Option);
  // A value past the table, such as 15, answers an empty string.
  return Index < cSpellOptionCount ? Names[Index] : "";
}

}  // namespace KVSpelling
