#include "Textloom/TagParameters.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "Bytewell/ByteText.h"
#include "Bytewell/PAnsiChar.h"
#include "Platform/PlatformText.h"
#include "Textloom/Fields.h"

namespace Textloom {
namespace {

using Bytewell::PAnsiChar;

bool StartsWord(std::uint8_t Before) {
  return Before == ' ' || Before == 10 || Before == 13 || Before == '"' || Before == '\'';
}

// Offset of a cursor into the text that Base starts.
int OffsetOf(const PAnsiChar& P, const PAnsiChar& Base) {
  return static_cast<int>(P.Address() - Base.Address());
}

// The bytes of Text before its first byte 0: what a cursor over it reads.
std::string_view CText(const AnsiString& Text) {
  const std::string_view View = Text.View();
  return View.substr(0, std::min(View.find('\0'), View.size()));
}

}  // namespace

AnsiString RecoverTagParameter(const AnsiString& Tag, const AnsiString& Name) {
  if (Tag.IsEmpty() || Name.Length() < 2) return AnsiString();
  const AnsiString LowerTag = Tag.LowerCase();
  const AnsiString LowerName = Name.LowerCase();
  const PAnsiChar Base(LowerTag);
  // Searched as a cursor search would (up to a byte 0, at most MaxLenPAnsiChar bytes on), but
  // without measuring the rest of the text again for every occurrence inside a longer word.
  const std::string_view Text = CText(LowerTag);
  const std::string_view Wanted = CText(LowerName);
  if (Wanted.empty()) return AnsiString();
  PAnsiChar P(Base);
  while (!P.IsNil()) {
    const std::size_t From = static_cast<std::size_t>(OffsetOf(P, Base));
    const std::size_t Reach = std::min(Text.size(), From + Bytewell::MaxLenPAnsiChar);
    const std::size_t Found = Text.substr(0, Reach).find(Wanted, From);
    if (Found == std::string_view::npos) break;
    const int At = static_cast<int>(Found);
    PAnsiChar Hit(Base);
    Hit += At;
    // A name at the very start of the text has nothing before it and counts as a word.
    if (At > 0 && !StartsWord(LowerTag[At - 1])) {
      P = Hit;
      P += static_cast<int>(Wanted.size());
      continue;
    }
    P = Hit;
    const AnsiString Field = FieldSep(P, '=');
    if (AnsiString(Platform::Trim(Field.ASString())) != LowerName) continue;
    if (P.IsNil()) break;
    // Blanks may stand after the '=' as before it; without this step a quoted value after
    // them would be read up to its first blank, opening quote included.
    while (P[0] == ' ') P += 1;
    const std::uint8_t Quote = P[0];
    AnsiString Value;
    int ValueAt = 0;
    if ((Quote == '"' || Quote == '\'') && P[1] != 0) {
      P += 1;
      // An empty quoted value: a field read would skip the closing quote and take what
      // follows it as the value.
      if (P[0] == Quote) return AnsiString();
      ValueAt = OffsetOf(P, Base);
      Value = FieldSep(P, Quote);
    } else {
      ValueAt = OffsetOf(P, Base);
      Value = FieldSep(P, ' ');
    }
    // The value read from the lower-cased copy, taken from the tag in its own case.
    if (!Value.IsEmpty()) return Bytewell::Copy(Tag, ValueAt + 1, Value.Length());
  }
  return AnsiString();
}

}  // namespace Textloom
