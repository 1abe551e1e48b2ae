/*
 * Filters text mainly by building a new string of what passes and assigning it back; AlphaOnly
 * overwrites characters where they stand, and TrimWthAll cuts out one slice. The byte and UTF-16
 * forms share the templates Filter and AlphaNumericText, so both follow the same rules.
 */
#include "Textloom/CharFilters.h"

#include <cstdint>
#include <string>

#include "Textloom/CharClasses.h"

namespace Textloom {
namespace {

// The kept characters of Text, in order, as a text of the same kind.
template <class TChar, class TKeep>
std::basic_string<TChar> Filter(std::basic_string_view<TChar> Text, TKeep Keep) {
  std::basic_string<TChar> Result;
  Result.reserve(Text.size());
  for (const TChar C : Text) {
    // Going through the unsigned type keeps a byte such as 0xC9 at 201; a negative char widened
    // directly would become 0xFFFFFFC9.
    if (Keep(static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<TChar>>(C)))) Result += C;
  }
  return Result;
}

// With Compress, "a-b  c!" loses the "-", keeps the first blank because it follows b, loses the
// second because it follows a blank, and loses the "!", which leaves "ab c".
template <class TChar>
std::basic_string<TChar> AlphaNumericText(std::basic_string_view<TChar> Text, bool Compress) {
  constexpr TChar Blank = static_cast<TChar>(' ');
  std::basic_string<TChar> Result;
  Result.reserve(Text.size());
  for (const TChar C : Text) {
    const auto Code = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<TChar>>(C));
    if (IsAlphaNumericCode(Code)) {
      Result += C;
    } else if (!Compress) {
      Result += Blank;
    } else if (C == Blank && !Result.empty() && Result.back() != Blank) {
      // The test for an empty Result comes first because back() needs a character; it also drops
      // leading blanks.
      Result += Blank;
    }
  }
  return Result;
}

}  // namespace

void NumericOnly(UnicodeString& Text, const TSysCharSet& Set) {
  Text = Filter<WideChar>(Text, [&](std::uint32_t C) { return IsDigitCode(C) || Set.Contains(C); });
}

void NumericOnly(AnsiString& Text, const AnsiCharSet& Set) {
  const std::string Kept = Filter<char>(Text.View(), [&](std::uint32_t C) {
    return IsDigitCode(C) || Set.Contains(static_cast<Byte>(C));
  });
  Text = AnsiString(std::string_view(Kept));
}

UnicodeString Numeric(const UnicodeString& Text, const TSysCharSet& Set) {
  UnicodeString Result = Text;
  NumericOnly(Result, Set);
  return Result;
}

void AlphaOnly(UnicodeString& Text) {
  for (WideChar& C : Text) {
    if (!IsLetterCode(C)) C = u' ';
  }
}

void AlphaNumericOnly(UnicodeString& Text, bool Compress) {
  Text = AlphaNumericText<WideChar>(Text, Compress);
}

void AlphaNumericOnly(AnsiString& Text, bool Compress) {
  const std::string Result = AlphaNumericText<char>(Text.View(), Compress);
  Text = AnsiString(std::string_view(Result));
}

UnicodeString AlphaNumeric(const UnicodeString& Text, bool Compress) {
  return AlphaNumericText<WideChar>(Text, Compress);
}

UnicodeString TrimWthAll(const UnicodeString& Text, const TSysCharSet& Keep) {
  const auto Kept = [&](WideChar C) { return IsAlphaNumericCode(C) || Keep.Contains(C); };
  std::size_t First = 0;
  while (First < Text.size() && !Kept(Text[First])) ++First;
  std::size_t End = Text.size();
  while (End > First && !Kept(Text[End - 1])) --End;
  // When nothing is kept, First and End both equal the size, and substr(size, 0) is valid and
  // empty.
  return Text.substr(First, End - First);
}

}  // namespace Textloom
