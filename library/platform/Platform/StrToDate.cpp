/*
 * Reads a date made of two or three numbers with the settings' date separator between them, and
 * takes their order from the first date letter of the short date pattern. The other functions all
 * lead to the TryStrToDate that takes settings: StrToDate turns its failure into EConvertError,
 * StrToDateDef into the default. Numbers are not checked for range here; TryEncodeDate has the
 * last word.
 */
#include "Platform/StrToDate.h"

#include <cstdint>

#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/PlatformText.h"
#include "Platform/TextScanner.h"

namespace Platform {
namespace {

enum class TDateOrder { MDY, DMY, YMD };

// The order of the first 'd', 'M' and 'y' of the short date pattern; month first when the
// pattern names none.
TDateOrder DateOrderOf(const std::u16string& Pattern) {
  for (const char16_t C : Pattern) {
    switch (C) {
      case u'd':
      case u'D':
        return TDateOrder::DMY;
      case u'y':
      case u'Y':
        return TDateOrder::YMD;
      case u'M':
      case u'm':
        return TDateOrder::MDY;
      default:
        break;
    }
  }
  return TDateOrder::MDY;
}

// Blanks, then C.
bool TakeAfterBlanks(TTextScanner& Scanner, char16_t C) {
  Scanner.SkipBlanks();
  return Scanner.Take(C);
}

// Blanks, then one to four digits; Length is the count read.
bool NumberAfterBlanks(TTextScanner& Scanner, int& Value, int& Length) {
  Scanner.SkipBlanks();
  Length = Scanner.Number(4, Value);
  return Length > 0;
}

int CurrentYear() {
  std::uint16_t Year = 0, Month = 0, Day = 0;
  DecodeDate(Date(), Year, Month, Day);
  return Year;
}

}  // namespace

bool TryStrToDate(std::u16string_view S, TDateTime& Value, const TFormatSettings& Settings) {
  TTextScanner Scanner(S);
  int N1 = 0, N2 = 0, N3 = 0, L1 = 0, L2 = 0, L3 = 0;
  if (!NumberAfterBlanks(Scanner, N1, L1) || !TakeAfterBlanks(Scanner, Settings.DateSeparator) ||
      !NumberAfterBlanks(Scanner, N2, L2))
    return false;
  const TDateOrder Order = DateOrderOf(Settings.ShortDateFormat);
  int Year = 0, Month = 0, Day = 0;
  // A separator here commits to three numbers: "1/2" can be a date, but "1/2/" fails for want of
  // the third.
  if (TakeAfterBlanks(Scanner, Settings.DateSeparator)) {
    if (!NumberAfterBlanks(Scanner, N3, L3)) return false;
    int YearLength = L3;
    switch (Order) {
      case TDateOrder::MDY:
        Year = N3, Month = N1, Day = N2;
        break;
      case TDateOrder::DMY:
        Year = N3, Month = N2, Day = N1;
        break;
      case TDateOrder::YMD:
        Year = N1, Month = N2, Day = N3, YearLength = L1;
        break;
    }
    // The digits typed count, not the value: "24" gets a century, "0024" stays the year 24.
    if (YearLength <= 2) {
      const int Window = Settings.TwoDigitYearCenturyWindow;
      // The window starts that many years back. In 2024 with a window of 50 the base is 1974, so
      // "80" gives 1980, while "30" gives 1930, which lies before the base and becomes 2030. With
      // a window of 0 the current century is used as it is.
      const int CenturyBase = CurrentYear() - Window;
      Year += CenturyBase / 100 * 100;
      if (Window > 0 && Year < CenturyBase) Year += 100;
    }
    TakeAfterBlanks(Scanner, Settings.DateSeparator);  // a trailing separator is allowed
  } else {
    Year = CurrentYear();
    if (Order == TDateOrder::DMY) {
      Day = N1, Month = N2;
    } else {
      // Without a year, YMD order also reads month, then day.
      Month = N1, Day = N2;
    }
  }
  Scanner.SkipBlanks();
  // Text left over after the date fails the whole conversion.
  if (!Scanner.AtEnd()) return false;
  return TryEncodeDate(Year, Month, Day, Value);
}

bool TryStrToDate(std::u16string_view S, TDateTime& Value) {
  return TryStrToDate(S, Value, FormatSettings());
}

TDateTime StrToDate(std::u16string_view S, const TFormatSettings& Settings) {
  TDateTime Value = 0;
  if (!TryStrToDate(S, Value, Settings))
    throw EConvertError("'" + UnicodeToUtf8(S) + "' is not a valid date");
  return Value;
}

TDateTime StrToDate(std::u16string_view S) { return StrToDate(S, FormatSettings()); }

TDateTime StrToDateDef(std::u16string_view S, TDateTime Default, const TFormatSettings& Settings) {
  TDateTime Value = Default;
  // After a failure Default is answered, whatever Value holds by then.
  return TryStrToDate(S, Value, Settings) ? Value : Default;
}

TDateTime StrToDateDef(std::u16string_view S, TDateTime Default) {
  return StrToDateDef(S, Default, FormatSettings());
}

}  // namespace Platform
