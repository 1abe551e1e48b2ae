#pragma once
// UTF-16 text primitives of the run-time layer: the string type, 1-based positions, trimming,
// ASCII case changes and comparisons, replacing, integer conversions, and the UTF-8 form the
// operating system takes.
//
// Positions count from 1 and 0 means "absent", as everywhere in this system's text routines.
// Case changes and case-free comparisons touch the ASCII letters only, so the order of sorted
// lists and index keys is the same on every machine and locale.
// Thread-safe: every routine is a pure function of its arguments.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Platform {

using UnicodeString = std::u16string;
using WideChar = char16_t;

// The line break GetText and SaveToStream write after each line.
inline const UnicodeString sLineBreak = u"\n";

// Position (1-based) of the first SubStr in S at or after Offset; 0 when absent, when SubStr is
// empty or when Offset lies outside 1..Length(S).
int Pos(std::u16string_view SubStr, std::u16string_view S, int Offset = 1);

// Count characters of S from Index (1-based). An Index below 1 counts as 1, and the count is
// clipped to the end of S; a Count below 1 or an Index past the end gives an empty text.
// Index + Count is worked out in 64 bits, so Copy(S, 2, MaxInt) is simply the rest of S.
UnicodeString Copy(std::u16string_view S, int Index, int Count);

// Trimming removes characters with codes 32 and below (blanks and control codes).
UnicodeString Trim(std::u16string_view S);
UnicodeString TrimLeft(std::u16string_view S);
UnicodeString TrimRight(std::u16string_view S);

// Case changes of the ASCII letters a-z / A-Z; every other character is kept.
WideChar UpCase(WideChar C);
UnicodeString UpperCase(std::u16string_view S);
UnicodeString LowerCase(std::u16string_view S);

// Ordinal comparison of code units, then by length: negative, 0 or positive.
int CompareStr(std::u16string_view S1, std::u16string_view S2);
// The same after folding the ASCII letters to one case.
int CompareText(std::u16string_view S1, std::u16string_view S2);
bool SameText(std::u16string_view S1, std::u16string_view S2);

// Flags of StringReplace; pass them as a set: StringReplace(S, u"a", u"b", {rfReplaceAll}).
enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };

class TReplaceFlags {
 public:
  TReplaceFlags() = default;
  TReplaceFlags(std::initializer_list<TReplaceFlag> Flags) {
    for (TReplaceFlag Flag : Flags) FBits |= Flag;
  }
  bool Contains(TReplaceFlag Flag) const { return (FBits & Flag) != 0; }

 private:
  unsigned FBits = 0;
};

// Replaces the first (with rfReplaceAll: every) occurrence of OldPattern in S by NewPattern,
// scanning left to right past each replacement; rfIgnoreCase matches with ASCII folding.
// An empty OldPattern replaces nothing.
UnicodeString StringReplace(std::u16string_view S, std::u16string_view OldPattern,
                            std::u16string_view NewPattern, TReplaceFlags Flags);

// Decimal text of Value, with a minus sign when negative.
UnicodeString IntToStr(std::int64_t Value);
// Upper-case hexadecimal text of Value, padded with zeros to at least Digits characters.
// Negative values are shown in two's complement of their own width (32 or 64 bits).
UnicodeString IntToHex(std::int32_t Value, int Digits);
UnicodeString IntToHex(std::int64_t Value, int Digits);

// Reads a 32-bit integer: leading blanks, an optional sign, then decimal digits, or hex digits
// after "$" or "0x". Anything else, or a value outside the 32-bit range, raises EConvertError
// "'<S>' is not a valid integer value".
std::int32_t StrToInt(std::u16string_view S);
// The same, giving Default instead of raising.
std::int32_t StrToIntDef(std::u16string_view S, std::int32_t Default);

// UTF-8 for the operating system and for exception messages. Malformed input (bad UTF-8
// sequences, unpaired surrogates) becomes U+FFFD instead of failing.
std::string UnicodeToUtf8(std::u16string_view S);
UnicodeString Utf8ToUnicode(std::string_view S);

}  // namespace Platform
