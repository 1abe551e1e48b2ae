#include "Textloom/Names.h"

#include <cstddef>

namespace Textloom {
namespace {

using Platform::LowerCase;
using Platform::Trim;
using Platform::UpCase;

// After these a name part starts again: "o'brien-smith (jr)" gives "O'Brien-Smith (Jr)".
bool StartsNamePartAfter(WideChar C) {
  switch (C) {
    case u' ':
    case u'\'':
    case u'(':
    case u',':
    case u'-':
    case u'.':
    case u':':
    case u';':
    case u'[':
    case u'{':
      return true;
    default:
      return false;
  }
}

// What Abbreviate keeps besides letters; each counts towards a word's kept letters.
bool KeptByAbbreviate(WideChar C) {
  switch (C) {
    case u' ':
    case u'\'':
    case u',':
    case u'-':
    case u'.':
    case u':':
    case u';':
      return true;
    default:
      return C >= u'0' && C <= u'9';
  }
}

// U+03A2 is no character and U+03C2 is the final sigma, whose capital is U+03A3: shifting
// either by 32 would give a wrong character, so the Greek rule leaves both alone.
constexpr WideChar GreekGap = 0x03A2;
constexpr WideChar GreekFinalSigma = 0x03C2;

}  // namespace

UnicodeString Capitalize(const UnicodeString& Name) {
  UnicodeString R = LowerCase(Trim(Name));
  if (R.empty()) return R;
  R[0] = UpCase(R[0]);
  // R[I - 1] is character I of the text; it decides about R[I], the character after it.
  for (std::size_t I = 1; I < R.size(); ++I) {
    const WideChar C = R[I - 1];
    if (StartsNamePartAfter(C) || (C == u'c' && I >= 2 && R[I - 2] == u'M')) R[I] = UpCase(R[I]);
  }
  return R;
}

UnicodeString ExtractInitials(const UnicodeString& Name) {
  UnicodeString Result;
  for (WideChar C : Capitalize(Name))
    if (C >= u'A' && C <= u'Z') Result += C;
  return Result;
}

UnicodeString Abbreviate(const UnicodeString& Text) {
  const UnicodeString R = Capitalize(Trim(Text));
  if (R.empty()) return R;
  UnicodeString Result(1, R[0]);
  int Counter = 1;
  for (std::size_t I = 1; I < R.size(); ++I) {
    const WideChar C = R[I];
    if (C >= u'A' && C <= u'Z') {
      Result += C;
      Counter = 1;
    } else if (C >= u'a' && C <= u'z') {
      if (Counter <= 2) {
        Result += C;
        ++Counter;
      }
    } else if (KeptByAbbreviate(C)) {
      Result += C;
      ++Counter;
    }
  }
  return Result;
}

WideChar LwrCaseKV(WideChar C) {
  if ((C >= u'A' && C <= u'Z') || (C >= 0x0391 && C <= 0x03AA && C != GreekGap))
    return static_cast<WideChar>(C + 32);
  return C;
}

WideChar UprCaseKV(WideChar C) {
  if ((C >= u'a' && C <= u'z') || (C >= 0x03B1 && C <= 0x03CA && C != GreekFinalSigma))
    return static_cast<WideChar>(C - 32);
  return C;
}

UnicodeString LwrCaseKV(const UnicodeString& Text) {
  UnicodeString Result(Text);
  for (WideChar& C : Result) C = LwrCaseKV(C);
  return Result;
}

UnicodeString UprCaseKV(const UnicodeString& Text) {
  UnicodeString Result(Text);
  for (WideChar& C : Result) C = UprCaseKV(C);
  return Result;
}

UnicodeString InsertCharAfterChars(const UnicodeString& Text, const TSysCharSet& Chars,
                                   WideChar Marker, bool RemoveBefore) {
  const WideChar MarkerByte = static_cast<WideChar>(Marker & 0xFF);
  UnicodeString Result;
  Result.reserve(Text.size() + 20);
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const WideChar C = Text[I];
    const bool Member = Chars.Contains(C);
    if (RemoveBefore && (Member || C == MarkerByte) && I > 0 && Result.size() >= 2 &&
        Result.back() == Marker)
      Result.pop_back();
    Result += C;
    if (Member && I + 1 < Text.size() && Text[I + 1] != Marker) Result += u' ';
  }
  return Result;
}

}  // namespace Textloom
