#include "Glyphkit/HtmlCharRefs.h"

#include <cstdint>

#include "Glyphkit/HexChars.h"

namespace Glyphkit {
namespace {

bool IsDecimal(char16_t C) { return C >= u'0' && C <= u'9'; }

bool IsHex(char16_t C) {
  return IsDecimal(C) || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f');
}

}  // namespace

UnicodeString ReplaceSpecialHTMLChars(const UnicodeString& Text) {
  using namespace Platform;
  const UnicodeString S = StringReplace(Text, u"<Br>", u"\n\r", {rfReplaceAll, rfIgnoreCase});
  UnicodeString Result;
  Result.reserve(S.size());
  std::size_t I = 0;
  while (I < S.size()) {
    const std::size_t Ref = S.find(u"&#", I);
    if (Ref == UnicodeString::npos) {
      Result.append(S, I, UnicodeString::npos);
      break;
    }
    Result.append(S, I, Ref - I);
    I = Ref + 2;
    const bool Hex = I < S.size() && (S[I] == u'x' || S[I] == u'X');
    if (Hex) ++I;
    const std::size_t RunStart = I;
    while (I < S.size() && (Hex ? IsHex(S[I]) : IsDecimal(S[I]))) ++I;
    const UnicodeString Run = S.substr(RunStart, I - RunStart);
    if (I < S.size() && S[I] == u';') ++I;
    if (Run.empty()) continue;
    if (Hex) {
      Result += StrToHexChar(Run);
    } else {
      // Read as a signed 32-bit number, as the reference was meant: a longer one is refused
      // with the conversion error rather than wrapped into some other character.
      const std::int32_t Code = StrToInt(Run);
      // Low 16 bits of 0 from a code above 0 ("&#65536;") would end the text here: it shows
      // as "?", as a hexadecimal code that a code unit cannot hold does.
      const auto Unit = static_cast<char16_t>(static_cast<std::uint32_t>(Code) & 0xFFFF);
      Result += (Unit == 0 && Code != 0) ? u'?' : Unit;
    }
  }
  const std::size_t Zero = Result.find(char16_t{0});
  if (Zero != UnicodeString::npos) Result.resize(Zero);
  return Result;
}

}  // namespace Glyphkit
