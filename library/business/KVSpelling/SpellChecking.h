#pragma once
// Which words of a text are checked, and which are misspelt: the text is cut at white space
// into pieces; a piece that is an internet address (soInternet: it holds "@" or "://" or starts
// with "www.") or an abbreviation (soAbbreviations: letters with a full stop between them, as
// in "e.g.") passes whole; the other pieces are cut into words of letters, digits and inner
// apostrophes, and a word passes unchecked when it is all upper case (soUpcase), holds a digit
// (soNumbers) or has a capital after its first letter without being all upper case
// (soDUalCaps). The remaining words go to the checker.
//
// Pure functions; any thread (the checker is the caller's).

#include <functional>
#include <vector>

#include "KVSpelling/SpellOptions.h"
#include "Platform/PlatformText.h"

namespace KVSpelling {

using Platform::UnicodeString;

struct TSpellWord {
  int Start = 0;   // 0-based, in UTF-16 code units
  int Length = 0;  // in UTF-16 code units
  friend bool operator==(const TSpellWord&, const TSpellWord&) = default;
};

// The words of Text that the options leave to the checker.
std::vector<TSpellWord> WordsToCheck(const UnicodeString& Text, TSpellOptions Options);

// The words of Text that the checker refuses (IsCorrect answers false).
std::vector<TSpellWord> MisspeltWords(const UnicodeString& Text, TSpellOptions Options,
                                      const std::function<bool(const UnicodeString&)>& IsCorrect);

}  // namespace KVSpelling
