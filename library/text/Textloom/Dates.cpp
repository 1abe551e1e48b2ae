#include "Textloom/Dates.h"

#include <cmath>
#include <cstdint>

#include "Platform/Exception.h"
#include "Platform/FormatSettings.h"
#include "Platform/StrToDate.h"
#include "Platform/StrToTime.h"
#include "Rowmill/ArrayTokenizers.h"
#include "Textloom/CharClasses.h"
#include "Textloom/CharFilters.h"
#include "Textloom/FieldArrays.h"
#include "Textloom/Years.h"

namespace Textloom {
namespace {

using Rowmill::TArrayOfUnicodeStrings;

// "No date" is any value below this (dates on or before 30 December 1899).
constexpr TDateTime NoDateBelow = 0.1;

// The separator repair: T with its first usable separator replaced by the locale's. False when
// T already holds the locale's separator or none of the candidates occurs after position 1.
bool RepairSeparators(const UnicodeString& T, WideChar LocaleSeparator, UnicodeString& W) {
  const UnicodeString Separator(1, LocaleSeparator);
  if (Platform::Pos(Separator, T) > 0) return false;
  for (const char16_t* Candidate : {u"/", u"-", u".", u" "}) {
    if (Platform::Pos(Candidate, T) >= 2) {
      W = Platform::StringReplace(T, Candidate, Separator, {Platform::rfReplaceAll});
      return true;
    }
  }
  return false;
}

// Reads three numbers A, B, C by their sizes. False when nothing is decided; otherwise the
// date is encoded, raising EConvertError for one that does not exist.
bool DecodeFields(const UnicodeString& W, WideChar LocaleSeparator, TDateTime& Result) {
  TSysCharSet Keep;
  Keep.Include(LocaleSeparator);
  const TArrayOfUnicodeStrings Fields = Rowmill::GetArrayFromString(
      Numeric(W, Keep), LocaleSeparator, /*Quoted=*/true, /*Trim=*/true, /*SkipBlank=*/true);
  if (Fields.Length() != 3) return false;
  const int A = Platform::StrToIntDef(Fields[0], 0);
  const int B = Platform::StrToIntDef(Fields[1], 0);
  const int C = Platform::StrToIntDef(Fields[2], 0);
  if (B <= 0 || C <= 0 || A == 0) return false;
  int Year = 0, Month = 0, Day = 0;
  if (A >= 1 && A <= 31) {
    if (C > 31) {
      Year = C;
      if (B <= 12) {
        Month = B, Day = A;
      } else {
        Month = A, Day = B;
      }
    } else if (B >= 13 && B <= 31) {
      Year = C, Month = A, Day = B;
    } else {
      return false;
    }
  } else if (A >= 32) {
    Year = A;
    if (B <= 31) {
      if (C > 31) return false;
      Month = B, Day = C;
      if (B > 12) {
        if (C > 12) return false;
        Month = C, Day = B;
      }
    }
    // A middle field above 31 leaves month and day 0, which the encoding refuses.
  } else {
    return false;
  }
  if (Year < 100) Year = ExpandYear(Year, 0);
  Result = Platform::EncodeDate(Year, Month, Day);
  return true;
}

// The same month and day 100 years earlier, keeping the time of day.
TDateTime HundredYearsBack(TDateTime Value) {
  const double Day = std::floor(Value);
  std::uint16_t Year = 0, Month = 0, DayOfMonth = 0;
  Platform::DecodeDate(Day, Year, Month, DayOfMonth);
  return Platform::EncodeDate(Year - 100, Month, DayOfMonth) + (Value - Day);
}

bool HasBlankFromSecond(const UnicodeString& S) { return Platform::Pos(u" ", S) >= 2; }

// The words of S between blanks (runs of blanks count as one).
TArrayOfUnicodeStrings Words(const UnicodeString& S) {
  return Rowmill::GetArrayFromString(S, u' ', false, true, /*SkipBlank=*/true);
}

// Splits Piece at ':' into TimeParts and returns the date text found beside the time: the first
// word of the first part, or the last word of the last part, or Piece itself.
UnicodeString ExtractTime(const UnicodeString& Piece, TArrayOfUnicodeStrings& TimeParts) {
  TimeParts = TArrayOfUnicodeStrings();
  GetFields(TimeParts, Piece, u':', true, true);
  if (TimeParts.Length() == 0) return Piece;
  if (HasBlankFromSecond(TimeParts[0])) {
    const TArrayOfUnicodeStrings Split = Words(TimeParts[0]);
    TimeParts[0] = Split.Length() > 1 ? Split[1] : UnicodeString();
    return Split.Length() > 0 ? Split[0] : UnicodeString();
  }
  const int Last = TimeParts.High();
  if (HasBlankFromSecond(TimeParts[Last])) {
    const TArrayOfUnicodeStrings Split = Words(TimeParts[Last]);
    if (Split.Length() == 0) return Piece;
    // "30 PM 12": the minutes and the marker stay together as "30PM", the date is "12".
    TimeParts[Last] = Split.Length() >= 3 ? Split[0] + Split[1] : Split[0];
    return Split[Split.High()];
  }
  return Piece;
}

}  // namespace

TDateTime KVStrToDateRecovery(const UnicodeString& Text, TDateTime LatestDate,
                              TDateTime DefaultDate) {
  const UnicodeString T = TrimWthAll(Text, TSysCharSet());
  TDateTime R = Platform::StrToDateDef(T, 0);
  if (R < NoDateBelow) {
    const WideChar LocaleSeparator = Platform::FormatSettings().DateSeparator;
    UnicodeString W;
    if (T.size() >= 4 && RepairSeparators(T, LocaleSeparator, W)) {
      // Failure is told apart from the default date itself, so that a default date is never
      // taken for a date read and moved back below.
      if (!Platform::TryStrToDate(W, R)) DecodeFields(W, LocaleSeparator, R);
    }
    if (R < NoDateBelow && KVNumeric(T, false)) {
      int Year = 0;
      try {
        Year = KvTxtToYear(T);
      } catch (const Platform::Exception&) {
        // A number past 2100 is no year; the text then reads as no date.
        Year = 0;
      }
      if (Year > 1) R = Platform::EncodeDate(Year, 1, 1);
    }
  }
  if (LatestDate > NoDateBelow) {
    while (R > LatestDate) R = HundredYearsBack(R);
  }
  return R <= NoDateBelow ? DefaultDate : R;
}

TDateTime StringToDateTimeRecovery(const UnicodeString& Text) {
  try {
    TArrayOfUnicodeStrings DateParts;
    TArrayOfUnicodeStrings TimeParts;
    GetFields(DateParts, Text, u'/', true, true);
    if (DateParts.Length() == 0) {
      ExtractTime(Text, TimeParts);
    } else if (Platform::Pos(u":", DateParts[0]) >= 2) {
      DateParts[0] = ExtractTime(DateParts[0], TimeParts);
    } else if (Platform::Pos(u":", DateParts[DateParts.High()]) >= 2) {
      DateParts[DateParts.High()] = ExtractTime(DateParts[DateParts.High()], TimeParts);
    }
    TDateTime Date = 0;
    if (DateParts.Length() >= 3) {
      // Passed as they are read: a number outside the calendar is refused, never wrapped.
      Date =
          Platform::EncodeDate(Platform::StrToInt(DateParts[2]), Platform::StrToInt(DateParts[1]),
                               Platform::StrToInt(DateParts[0]));
    }
    TDateTime Time = 0;
    try {
      if (TimeParts.Length() >= 3)
        Time = Platform::StrToTime(TimeParts[0] + u":" + TimeParts[1] + u":" + TimeParts[2]);
      else if (TimeParts.Length() == 2)
        Time = Platform::StrToTime(TimeParts[0] + u":" + TimeParts[1]);
    } catch (const Platform::EConvertError&) {
      // A time that does not read leaves the date at midnight.
      Time = 0;
    }
    return Date + Time;
  } catch (const Platform::Exception&) {
    // The date parts did not read as numbers or as a calendar date: no date.
    return 0;
  }
}

}  // namespace Textloom
