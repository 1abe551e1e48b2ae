/*
 * Formats dates, numbers and hex values as text and builds the backup file name. The date
 * functions all go through one range-checked decoding step and return a fixed fallback text when
 * it refuses the date, so a damaged date still yields something printable. Nothing here keeps
 * state between calls.
 */
#include "Stowbench/StowbenchTexts.h"

#include <array>
#include <cmath>

#include "Platform/FileServices.h"

namespace Stowbench {
namespace {

// TDateTime of 1 January 0001 and of 1 January 10000.
constexpr double FirstDate = -693593.0;
constexpr double PastLastDate = 2958466.0;

struct TDateParts {
  std::uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
};

// Parts is meaningful only on true. The finite test is needed because NaN compares false with both
// bounds and would pass them; the month test keeps Month - 1 inside MonthNames.
bool Decode(Platform::TDateTime Date, TDateParts& Parts) {
  if (!std::isfinite(Date) || Date < FirstDate || Date >= PastLastDate) return false;
  Platform::DecodeDate(Date, Parts.Year, Parts.Month, Parts.Day);
  Platform::DecodeTime(Date, Parts.Hour, Parts.Min, Parts.Sec, Parts.MSec);
  return Parts.Month >= 1 && Parts.Month <= 12;
}

// Pads but never cuts: 7 gives "07", 123 stays "123".
UnicodeString Two(int Value) {
  UnicodeString Text = Platform::IntToStr(Value);
  while (Text.size() < 2) Text.insert(Text.begin(), u'0');
  return Text;
}

UnicodeString TimeText(const TDateParts& P) {
  return Two(P.Hour) + u":" + Two(P.Min) + u":" + Two(P.Sec);
}

const std::array<const char16_t*, 12> MonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                    u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

}  // namespace

UnicodeString RecordDateText(Platform::TDateTime Date) {
  TDateParts P;
  if (!Decode(Date, P)) return u"Invalid Date";
  // 5 March 2024, 14:03:09 gives "05 Mar 24 14:03:09".
  return Two(P.Day) + u" " + MonthNames[P.Month - 1] + u" " + Two(P.Year % 100) + u" " +
         TimeText(P);
}

UnicodeString LockDateText(Platform::TDateTime Date) {
  TDateParts P;
  if (!Decode(Date, P)) return u"Invalid Date";
  UnicodeString Year = Platform::IntToStr(P.Year);
  while (Year.size() < 4) Year.insert(Year.begin(), u'0');
  return Two(P.Day) + u"/" + Two(P.Month) + u"/" + Year + u" " + TimeText(P);
}

UnicodeString HexWord(std::uint32_t Value, int Digits) {
  static constexpr char16_t HexDigits[] = u"0123456789ABCDEF";
  UnicodeString Text(static_cast<std::size_t>(Digits), u'0');
  // Fills from the right over the preset zeros, so 0x2B in 4 digits gives "002B"; higher digits
  // that don't fit are dropped.
  for (int I = Digits - 1; I >= 0 && Value != 0; --I) {
    Text[static_cast<std::size_t>(I)] = HexDigits[Value & 15];
    Value >>= 4;
  }
  return Text;
}

UnicodeString Num(std::int64_t Value) { return Platform::IntToStr(Value); }

UnicodeString ShortDateText(Platform::TDateTime Date) {
  TDateParts P;
  if (!Decode(Date, P)) return u"Invalid Date";
  return Two(P.Day) + u"/" + Two(P.Month) + u"/" + Two(P.Year % 100) + u" " + Two(P.Hour) + u":" +
         Two(P.Min);
}

UnicodeString MinuteStamp(Platform::TDateTime Now) {
  TDateParts P;
  // Twelve zeros keep the width of a real stamp such as "202403051403".
  if (!Decode(Now, P)) return u"000000000000";
  UnicodeString Year = Platform::IntToStr(P.Year);
  while (Year.size() < 4) Year.insert(Year.begin(), u'0');
  return Year + Two(P.Month) + Two(P.Day) + Two(P.Hour) + Two(P.Min);
}

UnicodeString BackupFileName(const UnicodeString& DataFileName, Platform::TDateTime Now) {
  UnicodeString Name = Platform::ExtractFileName(DataFileName);
  // Cuts at the first dot, so "a.b.vdb" becomes "a-Backup-" plus the stamp. Calls within the same
  // minute give the same name.
  const std::size_t Dot = Name.find(u'.');
  if (Dot != UnicodeString::npos) Name.resize(Dot);
  return Name + u"-Backup-" + MinuteStamp(Now) + u".vdb";
}

}  // namespace Stowbench
