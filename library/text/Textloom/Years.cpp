/*
 * Reads years and months from loose text. Small numbers get their century from the clock's current
 * year, through a limit in ExpandYear and a pivot in KvTxtToYear. KVDecodeDashYears filters its
 * text, picks a layout by length, and reads each half through KvTxtToYear, whose exception it
 * turns into False.
 */
#include "Textloom/Years.h"

#include <cstdint>

#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/Exception.h"
#include "Platform/Val.h"
#include "Textloom/CharFilters.h"

namespace Textloom {
namespace {

int CurrentYear() {
  std::uint16_t Year = 0, Month = 0, Day = 0;
  Platform::DecodeDate(Platform::Date(), Year, Month, Day);
  return Year;
}

WideChar UpperAt(const UnicodeString& Text, std::size_t Index) {
  return Platform::UpCase(Text[Index]);
}

bool IsYearSeparator(WideChar C) { return C == u' ' || C == u'-' || C == u'/'; }

}  // namespace

int ExpandYear(int Year, int Offset) {
  if (Year >= 100) return Year;
  const int Limit = CurrentYear() + Offset;
  // Only the century of this value is used. With a limit of 2026, 26 takes it from 2026 and gives
  // 2026, while 27 takes it from 1926 and gives 1927.
  const int Century = Year <= Limit % 100 ? Limit : Limit - 100;
  return Century / 100 * 100 + Year;
}

int ExpandYear(const UnicodeString& Text, int Offset) {
  UnicodeString Piece = Text;
  if (Text.size() >= 3) {
    const UnicodeString Trimmed = Platform::Trim(Text);
    // A full year is a year already: cutting "1995" to "19" would make it 2019.
    std::int32_t Whole = 0;
    int WholeCode = 0;
    Platform::Val(Trimmed, Whole, WholeCode);
    // "199x" fails here because of its trailing letter, so it is cut to "19" and gives 2019.
    if (WholeCode == 0 && Whole >= 100) return Whole;
    Piece = Platform::Copy(Trimmed, 1, 2);
  }
  std::int32_t Value = 0;
  int Code = 0;
  Platform::Val(Piece, Value, Code);
  // Code is the 1-based position of the first unusable character: "9x" stops at 2 with 9 already
  // read, while "x9" stops at 1 with nothing read.
  if (Code == 0 || Code >= 2) return ExpandYear(Value, Offset);
  return 0;
}

int MonthAsInt(const UnicodeString& Month) {
  // Guarantees that the indexes 0 to 2 used below exist.
  if (Month.size() < 3) return 0;
  switch (UpperAt(Month, 0)) {
    case u'A':
      return UpperAt(Month, 1) == u'P' ? 4 : 8;
    case u'D':
      return 12;
    case u'F':
      return 2;
    case u'J':
      // A third letter N leaves January or June, which the second letter tells apart; otherwise it
      // is July.
      if (UpperAt(Month, 2) == u'N') return UpperAt(Month, 1) == u'A' ? 1 : 6;
      return 7;
    case u'M':
      return UpperAt(Month, 2) == u'Y' ? 5 : 3;
    case u'N':
      return 11;
    case u'O':
      return 10;
    case u'S':
      return 9;
    default:
      return 0;
  }
}

int KvTxtToYear(const UnicodeString& Text) {
  int Year = Platform::StrToIntDef(Text, 0);
  if (Year == 0) return 0;
  // In 2026 the pivot is 36: 35 gives 2035, 36 gives 1936, and -5 gives 1995.
  if (Year <= 99) Year += Year < CurrentYear() - 1990 ? 2000 : 1900;
  if (Year >= 2101) throw Platform::Exception("Error KvTxtToYear " + Platform::UnicodeToUtf8(Text));
  return Year;
}

bool KVDecodeDashYears(const UnicodeString& Text, int& First, int& Second) {
  const UnicodeString Kept =
      TrimWthAll(Numeric(Text, TSysCharSet{' ', '-', '.', '/', '_'}), TSysCharSet());
  const std::size_t Length = Kept.size();
  // Returns before First and Second are cleared, so the caller's values survive.
  if (Length < 2 || Length > 9) return false;
  try {
    First = 0;
    Second = 0;
    switch (Length) {
      case 2:
      case 4:
        First = KvTxtToYear(Kept);
        return true;
      case 5:
        if (!IsYearSeparator(Kept[2])) return false;
        First = KvTxtToYear(Kept.substr(0, 2));
        // First is already stored, so it stays set if reading the second year raises.
        Second = KvTxtToYear(Kept.substr(3, 2));
        return true;
      case 7:
      case 9:
        if (!IsYearSeparator(Kept[4])) return false;
        First = KvTxtToYear(Kept.substr(0, 4));
        Second = KvTxtToYear(Kept.substr(5));
        return true;
      default:
        return false;
    }
  } catch (const Platform::Exception&) {
    // A year past 2100 is no year range; the caller sees False.
    return false;
  }
}

}  // namespace Textloom
