/*
 * Joins arrays into one line of text and compares byte strings regardless of ASCII case and outer
 * blanks. Each pair of public overloads shares one template that works in UTF-16, with byte
 * strings widened on the way in and narrowed again at the end. The lookups instead reduce both
 * sides to a folded key and compare the keys.
 */
#include "Rowmill/ArrayText.h"

#include "Bytewell/ByteText.h"
#include "Platform/PlatformText.h"
#include "Rowmill/ElementOps.h"

namespace Rowmill {
namespace {

using Platform::UnicodeString;

// Joins in UTF-16; byte strings go through their one-unit-per-byte form and come back
// unchanged, since every unit is then below 256.
template <class T>
UnicodeString Joined(const TSharedArray<T>& Arr, char16_t Separator, bool EmptyWhenBlank) {
  UnicodeString Result;
  bool AllBlank = true;
  for (int I = 0; I < Arr.Length(); ++I) {
    const UnicodeString Item = Platform::Trim(AsText(Arr[I]));
    // Depends on position, not content, so a blank first item still gets its separator: "" and "y"
    // give ";y".
    if (I > 0) Result += Separator;
    Result += Item;
    if (!Item.empty()) AllBlank = false;
  }
  if (AllBlank && EmptyWhenBlank) Result.clear();
  return Result;
}

template <class T>
UnicodeString CsvLine(const TSharedArray<T>& Arr, bool SkipBlank) {
  // For a and b the line grows from " to "a"," and then "a","b"," before the last two characters
  // are cut.
  UnicodeString Line = u"\"";
  bool Written = false;
  for (const T& Element : Arr) {
    const UnicodeString Item = AsText(Element);
    // Trimming only decides whether to skip; the field itself is written with its blanks.
    if (SkipBlank && Platform::Trim(Item).empty()) continue;
    Line += Item;
    Line += u"\",\"";
    Written = true;
  }
  // Must come before the resize: Line holds just one character here, and subtracting 2 from its
  // unsigned size would wrap around.
  if (!Written) return u"\r\n";
  // The comma and opening quote of the separator written after the last field give way to
  // the line end, leaving that field's closing quote.
  Line.resize(Line.size() - 2);
  Line += u"\r\n";
  return Line;
}

UnicodeString FoldedKey(const AnsiString& Value) {
  return Platform::Trim(AsText(Bytewell::UpperCase(Value)));
}

}  // namespace

std::u16string ArrayAsSeperatedString(const TArrayOfUnicodeStrings& Arr, char16_t Separator,
                                      bool EmptyWhenBlank) {
  return Joined(Arr, Separator, EmptyWhenBlank);
}
AnsiString ArrayAsSeperatedString(const TArrayOfAnsiStrings& Arr, Bytewell::AnsiChar Separator,
                                  bool EmptyWhenBlank) {
  return AnsiString(Joined(Arr, Separator.AsWideChar(), EmptyWhenBlank));
}

AnsiString ArrayAsCSVLine(const TArrayOfAnsiStrings& Arr, bool SkipBlank) {
  return AnsiString(CsvLine(Arr, SkipBlank));
}
std::u16string ArrayAsCSVLine(const TArrayOfUnicodeStrings& Arr, bool SkipBlank) {
  return CsvLine(Arr, SkipBlank);
}

bool ConfirmValueArrayIndexSet(const AnsiString& Value1, const AnsiString& Value2) {
  return FoldedKey(Value1) == FoldedKey(Value2);
}

std::uint8_t SetIndexFromArray(const AnsiString& Value, const TArrayOfAnsiStrings& Arr) {
  constexpr std::uint8_t NoMatch = 255;
  // Tested before trimming, so a Value of blanks goes on with an empty key and can match a blank
  // item.
  if (Value.IsEmpty()) return NoMatch;
  const UnicodeString Wanted = FoldedKey(Value);
  for (int I = 0; I < Arr.Length(); ++I)
    if (FoldedKey(Arr[I]) == Wanted) return static_cast<std::uint8_t>(I);
  return NoMatch;
}

}  // namespace Rowmill
