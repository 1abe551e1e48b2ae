/*
 * Builds byte texts from parts: separators swapped for a new one, the names of set bits, and
 * fields joined with optional quotes. The initializer-list overloads only wrap their lists in
 * spans and forward them.
 */
#include "Textloom/FieldJoin.h"

#include <string>
#include <string_view>

namespace Textloom {

AnsiString ReplaceSeps(const AnsiString& Text, const AnsiString& NewSep,
                       std::span<const AnsiString> OldSeps) {
  std::string Result(Text.View());
  const std::string_view New = NewSep.View();
  // Each pass works on the result of the one before, so a later old separator also matches inside
  // text an earlier pass inserted.
  for (const AnsiString& OldSep : OldSeps) {
    const std::string_view Old = OldSep.View();
    // An empty separator would match at From without moving it on, and the inner loop would never
    // end.
    if (Old.empty()) continue;
    std::string Replaced;
    std::size_t From = 0;
    for (std::size_t At = Result.find(Old); At != std::string::npos; At = Result.find(Old, From)) {
      Replaced.append(Result, From, At - From);
      Replaced.append(New);
      // Resuming after the match keeps matches from overlapping: "aaa" with "aa" replaced gives
      // the new separator and "a".
      From = At + Old.size();
    }
    Replaced.append(Result, From, std::string::npos);
    Result = std::move(Replaced);
  }
  return AnsiString(std::string_view(Result));
}

AnsiString ReplaceSeps(const AnsiString& Text, const AnsiString& NewSep,
                       std::initializer_list<AnsiString> OldSeps) {
  return ReplaceSeps(Text, NewSep, std::span<const AnsiString>(OldSeps.begin(), OldSeps.size()));
}

AnsiString LongWordSetAsString(std::uint32_t Bits, const AnsiString& Separator,
                               std::span<const AnsiString> Names) {
  AnsiString Result;
  // Bits has 32 bits and a shift by 32 or more is undefined, so further names are ignored.
  for (std::size_t I = 0; I < Names.size() && I < 32; ++I) {
    if ((Bits & (std::uint32_t{1} << I)) == 0) continue;
    if (!Result.IsEmpty()) Result += Separator;
    Result += Names[I];
  }
  return Result;
}

AnsiString LongWordSetAsString(std::uint32_t Bits, const AnsiString& Separator,
                               std::initializer_list<AnsiString> Names) {
  return LongWordSetAsString(Bits, Separator,
                             std::span<const AnsiString>(Names.begin(), Names.size()));
}

AnsiString ArrayOfFieldToText(const Rowmill::TArrayOfAnsiStrings& Fields, AnsiChar Separator,
                              int QuoteStyle) {
  std::string Result;
  for (const AnsiString& Field : Fields) {
    switch (QuoteStyle) {
      case 0:
        Result.append(Field.View());
        break;
      case 1:
        Result.append("'").append(Field.View()).append("'");
        break;
      case 2:
        Result.append("\"").append(Field.View()).append("\"");
        break;
      // Any other style drops the field's text, but its separator is still added below.
      default:
        break;
    }
    Result += static_cast<char>(Separator.FData);
  }
  // Removes the separator left after the last field; with no fields there is nothing to remove.
  if (!Result.empty()) Result.pop_back();
  return AnsiString(std::string_view(Result));
}

}  // namespace Textloom
