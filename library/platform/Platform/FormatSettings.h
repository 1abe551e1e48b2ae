#pragma once
// TFormatSettings: the locale conventions for numbers, money, dates and times that the text
// routines read and write with, and FormatSettings(), the process-wide record of the current
// locale.
//
// Locales are built in, not taken from the operating system, so that texts read and written on
// one machine read the same on another: "en-US", "en-GB", "en-AU", "en-NZ", "en-CA" and
// "de-DE". Create("") gives the user's default locale: the one the environment names
// (LC_ALL, then LC_TIME, then LANG, as "en_AU.UTF-8"), when it is one of these, else "en-US".
// An unknown name also gives "en-US".
//
// Date and time patterns use these letters: d dd (day), ddd dddd (day name), M MM (month),
// MMM MMMM (month name), yy yyyy (year), h hh (hour, 12-hour when the pattern holds AMPM),
// H HH (hour, 24-hour), m mm (minute), s ss (second), AMPM (TimeAMString / TimePMString);
// other characters stand for themselves, '/' and ':' for the separators.
//
// Threads: FormatSettings() is set up on first use; an application changes it only at
// start-up, before other threads read it.

#include <array>
#include <string>

namespace Platform {

struct TFormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  std::u16string ShortDateFormat = u"M/d/yyyy";
  std::u16string LongDateFormat = u"dddd, MMMM d, yyyy";
  std::u16string ShortTimeFormat = u"h:mm AMPM";
  std::u16string LongTimeFormat = u"h:mm:ss AMPM";
  std::u16string TimeAMString = u"AM";
  std::u16string TimePMString = u"PM";
  // January first; Sunday first.
  std::array<std::u16string, 12> ShortMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                 u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  std::array<std::u16string, 12> LongMonthNames{
      u"January", u"February", u"March",     u"April",   u"May",      u"June",
      u"July",    u"August",   u"September", u"October", u"November", u"December"};
  std::array<std::u16string, 7> ShortDayNames{u"Sun", u"Mon", u"Tue", u"Wed",
                                              u"Thu", u"Fri", u"Sat"};
  std::array<std::u16string, 7> LongDayNames{u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                             u"Thursday", u"Friday", u"Saturday"};
  // A two-digit year is placed within this many years before the current year and the years
  // after it, the usual century window: with 50 in 2025, "76" is 1976 and "74" is 2074.
  int TwoDigitYearCenturyWindow = 50;

  // The settings of a named locale ("en-GB"); "" for the user's default locale.
  static TFormatSettings Create(const std::u16string& LocaleName = u"");
};

// The process-wide settings of the current locale, created as Create("") on first use.
TFormatSettings& FormatSettings();

}  // namespace Platform
