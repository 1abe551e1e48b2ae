#include "Textloom/DateForms.h"

#include <cmath>
#include <cstdint>

#include "Textloom/RoundHalfEven.h"

namespace Textloom {
namespace {

// 365.25: the mean length of a year over a leap cycle.
constexpr double DaysPerYear = 365.25;
// Ages above this are taken as a mistaken date rather than a person's age.
constexpr double MostYears = 106.0;
// Below this age the months are shown too.
constexpr double MonthsBelowYears = 18.0;

UnicodeString FourDigits(int Value) {
  UnicodeString Digits = Platform::IntToStr(Value);
  if (Value >= 0 && Digits.size() < 4) Digits.insert(0, 4 - Digits.size(), u'0');
  return Digits;
}

}  // namespace

UnicodeString DateAsFinancialYear(Platform::TDateTime Date) {
  std::uint16_t Year = 0, Month = 0, Day = 0;
  Platform::DecodeDate(Date, Year, Month, Day);
  int Start = Year;
  if (Month <= 6) --Start;
  return FourDigits(Start) + u"/" + FourDigits(Start + 1);
}

UnicodeString TimeToAgeString(Platform::TDateTime Age, int MaxYears) {
  if (!(Age >= 0.1)) return UnicodeString();
  const double Years = Age / DaysPerYear;
  if (MaxYears >= 1 && Years > MaxYears) return UnicodeString();
  if (Years > MostYears) return UnicodeString();
  int Whole = static_cast<int>(Years);
  int Months = Years < MonthsBelowYears ? static_cast<int>(RoundHalfEven((Years - Whole) * 12)) : 0;
  if (Months == 12) {
    Months = 0;
    ++Whole;
  }
  UnicodeString Result = Platform::IntToStr(Whole) + u" Yrs";
  if (Months >= 1) Result += u" " + Platform::IntToStr(Months) + u" Mths";
  return Result;
}

}  // namespace Textloom
