/*
 * Searches for the pattern first, lowering both sides when case is ignored, and replaces only
 * after a hit, so a miss leaves Text untouched.
 */
#include "Textloom/ContainsReplace.h"

namespace Textloom {

bool ContainsReplace(UnicodeString& Text, const UnicodeString& OldPattern,
                     const UnicodeString& NewPattern, TReplaceFlags Flags) {
  const bool Found =
      Flags.Contains(Platform::rfIgnoreCase)
          ? Platform::Pos(Platform::LowerCase(OldPattern), Platform::LowerCase(Text)) > 0
          : Platform::Pos(OldPattern, Text) > 0;
  if (Found) Text = Platform::StringReplace(Text, OldPattern, NewPattern, Flags);
  return Found;
}

}  // namespace Textloom
