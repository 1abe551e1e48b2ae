/*
 * Cuts, pads and strips text by moving indexes over it and copying the part between them once.
 */
#include "Textloom/TextFill.h"

namespace Textloom {

UnicodeString SpaceFill(const UnicodeString& Text, int Width) {
  if (Width < 1) return UnicodeString();
  const std::size_t Wanted = static_cast<std::size_t>(Width);
  std::size_t First = 0;
  while (First < Text.size() && Text[First] == u' ') ++First;
  UnicodeString Result = Text.substr(First, Wanted);
  // substr returned at most Wanted characters, so this unsigned subtraction cannot wrap below
  // zero.
  Result.append(Wanted - Result.size(), u' ');
  return Result;
}

UnicodeString Compact(const UnicodeString& Text, bool DropLeading, bool DropTrailing) {
  std::size_t First = 0;
  if (DropLeading)
    while (First < Text.size() && Text[First] == u' ') ++First;
  std::size_t End = Text.size();
  // Stopping at First keeps End - First from wrapping when the text is all blanks.
  if (DropTrailing)
    while (End > First && Text[End - 1] == u' ') --End;
  return Text.substr(First, End - First);
}

}  // namespace Textloom
