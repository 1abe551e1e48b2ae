#pragma once
// Two short written forms of dates: the financial year a date falls in, and an age as years
// and months. Pure functions: any thread; nothing raises.

#include "Platform/DateTime.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

// The financial year (1 July to 30 June) of Date as "2019/2020": the year it starts in, '/',
// the year after, each of at least four digits. 15 March 2020 gives "2019/2020", 1 July 2020
// gives "2020/2021".
UnicodeString DateAsFinancialYear(Platform::TDateTime Date);

// An age given as a span of days, as "<years> Yrs" and, below 18 years, " <months> Mths" when
// the months (rounded, halves to even) come to 1 or more; 11.96 months make a whole year.
// Empty for an age below 0.1 days, above 106 years, or above MaxYears when that is 1 or more.
UnicodeString TimeToAgeString(Platform::TDateTime Age, int MaxYears);

}  // namespace Textloom
