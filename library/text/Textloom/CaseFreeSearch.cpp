/*
 * Ignores case by lowering both texts and then running the ordinary search. The other two
 * functions build on PosNoCase and have to allow for its -1.
 */
#include "Textloom/CaseFreeSearch.h"

#include <limits>

namespace Textloom {

int PosNoCase(const UnicodeString& Sought, const UnicodeString& Searched) {
  if (Sought.empty() || Searched.empty()) return -1;
  return Platform::Pos(Platform::LowerCase(Sought), Platform::LowerCase(Searched));
}

int PosFrmHere(const UnicodeString& Sought, const UnicodeString& Searched, int Start,
               bool IgnoreCase) {
  if (Start <= 1) {
    return IgnoreCase ? PosNoCase(Sought, Searched) : Platform::Pos(Sought, Searched);
  }
  const UnicodeString Part = Platform::Copy(Searched, Start, std::numeric_limits<int>::max());
  if (Part.empty()) return 0;
  const int Found = IgnoreCase ? PosNoCase(Sought, Part) : Platform::Pos(Sought, Part);
  // "a" is at 2 in the part "nana", so 3 + 2 - 1 = 4; a -1 from PosNoCase becomes 0 here.
  return Found > 0 ? Start + Found - 1 : 0;
}

bool StrEquNoCase(const UnicodeString& A, const UnicodeString& B) {
  // With equal lengths, a match at position 1 must cover the whole text.
  return A.size() == B.size() && PosNoCase(A, B) == 1;
}

}  // namespace Textloom
