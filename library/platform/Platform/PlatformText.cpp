/*
 * Implements the text routines on UTF-16 code units, mostly by building a new string from a view
 * of the input. Public positions are 1-based and are turned into 0-based ones at the edge of each
 * routine. Searching, comparing and upper-casing share UpCase, both StrToInt forms share ReadInt,
 * and both IntToHex forms share HexText. The two UTF-8 converters replace malformed input and
 * carry on, so they give a result for any text.
 */
#include "Platform/PlatformText.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "Platform/Exception.h"
#include "Platform/Val.h"

namespace Platform {
namespace {

bool IsBlank(WideChar C) { return C <= 32; }

WideChar LoCase(WideChar C) { return (C >= u'A' && C <= u'Z') ? WideChar(C + 32) : C; }

// Position (0-based) of Pattern in S at or after From, folding ASCII case when asked.
std::size_t Find(std::u16string_view S, std::u16string_view Pattern, std::size_t From,
                 bool IgnoreCase) {
  if (!IgnoreCase) return S.find(Pattern, From);
  if (Pattern.size() > S.size()) return std::u16string_view::npos;
  for (std::size_t I = From; I + Pattern.size() <= S.size(); ++I) {
    std::size_t J = 0;
    while (J < Pattern.size() && UpCase(S[I + J]) == UpCase(Pattern[J])) ++J;
    // J reaches the pattern's length only when each unit matched after folding. An empty pattern
    // would match at From itself, so StringReplace returns before calling with one.
    if (J == Pattern.size()) return I;
  }
  return std::u16string_view::npos;
}

// StrToInt's syntax is Val's integer syntax; only a code of 0 (the whole text used) is a number.
std::optional<std::int32_t> ReadInt(std::u16string_view S) {
  std::int32_t Value = 0;
  int Code = 0;
  Val(S, Value, Code);
  // Val must have used the whole text: "12a" and "1 " leave a nonzero code and so give no value.
  if (Code != 0) return std::nullopt;
  return Value;
}

UnicodeString HexText(std::uint64_t Value, int Digits) {
  static constexpr char16_t DigitChars[] = u"0123456789ABCDEF";
  UnicodeString Result;
  // The loop body runs at least once, so 0 gives "0" and not an empty text. Digits come out lowest
  // first, hence the insertion at the front.
  do {
    Result.insert(Result.begin(), DigitChars[Value & 15]);
    Value >>= 4;
  } while (Value != 0);
  // The comparison is made on signed values, so a zero or negative Digits adds no padding and the
  // unsigned subtraction cannot wrap. For 255 with Digits 4, "FF" gets two zeros and becomes
  // "00FF".
  if (Digits > static_cast<int>(Result.size())) Result.insert(0, Digits - Result.size(), u'0');
  return Result;
}

// The lead byte carries the top bits and each following byte six more. U+00E9 takes two bytes:
// 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

constexpr char32_t ReplacementChar = 0xFFFD;

}  // namespace

int Pos(std::u16string_view SubStr, std::u16string_view S, int Offset) {
  // Offset is known to be at least 1 before it is cast to an unsigned type, where a negative value
  // would turn into a huge one.
  if (SubStr.empty() || Offset < 1 || static_cast<std::size_t>(Offset) > S.size()) return 0;
  const std::size_t Found = S.find(SubStr, static_cast<std::size_t>(Offset) - 1);
  return Found == std::u16string_view::npos ? 0 : static_cast<int>(Found) + 1;
}

UnicodeString Copy(std::u16string_view S, int Index, int Count) {
  std::int64_t First = std::max<std::int64_t>(Index, 1);
  // The end is measured from Index as given, not from the clamped First, so places before the text
  // use up Count. On "abcdef", Copy(S, -5, 7) has End = 2 and First = 1 and gives "a".
  std::int64_t End = static_cast<std::int64_t>(Index) + Count;  // one past the last, 1-based
  End = std::min<std::int64_t>(End, static_cast<std::int64_t>(S.size()) + 1);
  if (End <= First) return UnicodeString();
  return UnicodeString(S.substr(First - 1, End - First));
}

UnicodeString Trim(std::u16string_view S) { return TrimLeft(TrimRight(S)); }

UnicodeString TrimLeft(std::u16string_view S) {
  std::size_t I = 0;
  while (I < S.size() && IsBlank(S[I])) ++I;
  return UnicodeString(S.substr(I));
}

UnicodeString TrimRight(std::u16string_view S) {
  std::size_t N = S.size();
  while (N > 0 && IsBlank(S[N - 1])) --N;
  return UnicodeString(S.substr(0, N));
}

WideChar UpCase(WideChar C) { return (C >= u'a' && C <= u'z') ? WideChar(C - 32) : C; }

UnicodeString UpperCase(std::u16string_view S) {
  UnicodeString Result(S);
  for (WideChar& C : Result) C = UpCase(C);
  return Result;
}

UnicodeString LowerCase(std::u16string_view S) {
  UnicodeString Result(S);
  for (WideChar& C : Result) C = LoCase(C);
  return Result;
}

int CompareStr(std::u16string_view S1, std::u16string_view S2) {
  // The library promises only the sign of compare, so it is reduced to -1, 0 or 1 as CompareText
  // returns.
  const int C = S1.compare(S2);
  return C < 0 ? -1 : (C > 0 ? 1 : 0);
}

int CompareText(std::u16string_view S1, std::u16string_view S2) {
  const std::size_t N = std::min(S1.size(), S2.size());
  for (std::size_t I = 0; I < N; ++I) {
    const WideChar A = UpCase(S1[I]);
    const WideChar B = UpCase(S2[I]);
    if (A != B) return A < B ? -1 : 1;
  }
  if (S1.size() == S2.size()) return 0;
  return S1.size() < S2.size() ? -1 : 1;
}

bool SameText(std::u16string_view S1, std::u16string_view S2) {
  // ASCII folding keeps the length, so texts of different length are told apart without looking at
  // their characters.
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

UnicodeString StringReplace(std::u16string_view S, std::u16string_view OldPattern,
                            std::u16string_view NewPattern, TReplaceFlags Flags) {
  // Without this return, an empty pattern would be found at From again and again, and rfReplaceAll
  // would never finish.
  if (OldPattern.empty()) return UnicodeString(S);
  const bool IgnoreCase = Flags.Contains(rfIgnoreCase);
  UnicodeString Result;
  std::size_t From = 0;
  for (;;) {
    const std::size_t Found = Find(S, OldPattern, From, IgnoreCase);
    if (Found == std::u16string_view::npos) break;
    Result.append(S.substr(From, Found - From));
    Result.append(NewPattern);
    // The search goes on in S behind the match, never in the replaced text. Replacing "aa" by "b"
    // in "aaa" matches at 0, moves From to 2 and copies the last "a", giving "ba".
    From = Found + OldPattern.size();
    if (!Flags.Contains(rfReplaceAll)) break;
  }
  Result.append(S.substr(From));
  return Result;
}

UnicodeString IntToStr(std::int64_t Value) {
  const std::string Text = std::to_string(Value);
  return UnicodeString(Text.begin(), Text.end());
}

UnicodeString IntToHex(std::int32_t Value, int Digits) {
  // Going through the unsigned 32-bit type first keeps -1 at eight digits; widening it directly
  // would extend the sign to sixteen.
  return HexText(static_cast<std::uint32_t>(Value), Digits);
}

UnicodeString IntToHex(std::int64_t Value, int Digits) {
  return HexText(static_cast<std::uint64_t>(Value), Digits);
}

std::int32_t StrToInt(std::u16string_view S) {
  if (const auto Value = ReadInt(S)) return *Value;
  throw EConvertError("'" + UnicodeToUtf8(S) + "' is not a valid integer value");
}

std::int32_t StrToIntDef(std::u16string_view S, std::int32_t Default) {
  return ReadInt(S).value_or(Default);
}

std::string UnicodeToUtf8(std::u16string_view S) {
  std::string Out;
  Out.reserve(S.size());
  for (std::size_t I = 0; I < S.size(); ++I) {
    const char16_t C = S[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 &&
        S[I + 1] <= 0xDFFF) {
      // Each half of a surrogate pair holds ten bits of the code point less 0x10000: D83D DE00
      // gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      AppendUtf8(Out, 0x10000 + ((char32_t(C) - 0xD800) << 10) + (char32_t(S[I + 1]) - 0xDC00));
      ++I;
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      // Reached by a low surrogate with no high one before it, and by a high one at the end of S
      // or followed by something else. Only this unit is replaced; the next is read on its own.
      AppendUtf8(Out, ReplacementChar);
    } else {
      AppendUtf8(Out, C);
    }
  }
  return Out;
}

UnicodeString Utf8ToUnicode(std::string_view S) {
  UnicodeString Out;
  Out.reserve(S.size());
  std::size_t I = 0;
  while (I < S.size()) {
    const unsigned char Lead = static_cast<unsigned char>(S[I]);
    int Extra;
    char32_t C;
    if (Lead < 0x80) {
      Extra = 0;
      C = Lead;
    } else if (Lead >= 0xC2 && Lead <= 0xDF) {
      Extra = 1;
      C = Lead & 0x1F;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
      Extra = 2;
      C = Lead & 0x0F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
      Extra = 3;
      C = Lead & 0x07;
    } else {
      // A stray continuation byte, or a lead byte that could only begin an overlong or
      // out-of-range sequence (C0, C1, F5 and above), is replaced alone.
      Out += static_cast<char16_t>(ReplacementChar);
      ++I;
      continue;
    }
    std::size_t J = I + 1;
    for (; J <= I + Extra && J < S.size(); ++J) {
      const unsigned char Next = static_cast<unsigned char>(S[J]);
      // J stays on the byte that broke the sequence, so that byte is read again as a possible
      // lead: E2 followed by "(" gives one replacement character and then "(".
      if ((Next & 0xC0) != 0x80) break;
      C = (C << 6) | (Next & 0x3F);
    }
    // Indexed by Extra: the smallest code point that needs that many continuation bytes. Anything
    // lower was written in too many bytes.
    static constexpr char32_t Least[] = {0, 0x80, 0x800, 0x10000};
    // Truncated, overlong, surrogate or out-of-range sequences become one replacement
    // character, and reading goes on after the bytes that were consumed.
    if (J != I + Extra + 1 || C < Least[Extra] || (C >= 0xD800 && C <= 0xDFFF) || C > 0x10FFFF) {
      Out += static_cast<char16_t>(ReplacementChar);
      I = std::max(J, I + 1);
      continue;
    }
    if (C >= 0x10000) {
      C -= 0x10000;
      Out += static_cast<char16_t>(0xD800 + (C >> 10));
      Out += static_cast<char16_t>(0xDC00 + (C & 0x3FF));
    } else {
      Out += static_cast<char16_t>(C);
    }
    I = J;
  }
  return Out;
}

}  // namespace Platform
