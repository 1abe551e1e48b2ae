/*
 * Reads a time in one left-to-right pass of a TTextScanner: fields, then an optional marker, then
 * the end of the text. The hour is brought to 24-hour form before TryEncodeTime gets the fields,
 * since that call makes the final range check and stores the result. The other functions wrap this
 * one with default settings, an exception or a fallback value.
 */
#include "Platform/StrToTime.h"

#include <cstddef>

#include "Platform/Exception.h"
#include "Platform/PlatformText.h"
#include "Platform/TextScanner.h"

namespace Platform {

bool TryStrToTime(std::u16string_view S, TDateTime& Value, const TFormatSettings& Settings) {
  TTextScanner Scanner(S);
  Scanner.SkipBlanks();
  int Hour = 0, Min = 0, Sec = 0, MSec = 0;
  // Four digits at most in each field: enough to refuse any out-of-range value without overflow.
  if (Scanner.Number(4, Hour) == 0) return false;
  // The nesting lets a field follow only the one before it. A separator once taken demands a
  // number, so "10:" is refused and not read as 10:00.
  if (Scanner.Take(Settings.TimeSeparator)) {
    if (Scanner.Number(4, Min) == 0) return false;
    if (Scanner.Take(Settings.TimeSeparator)) {
      if (Scanner.Number(4, Sec) == 0) return false;
      if (Scanner.Take(u'.') && Scanner.Number(4, MSec) == 0) return false;
    }
  }
  Scanner.SkipBlanks();
  int Marker = 0;  // 1 AM, 2 PM
  // The settings' own marker is tried first; plain AM and PM still work in a locale that defines
  // none.
  if (Scanner.TakeText(Settings.TimeAMString) || Scanner.TakeText(u"AM")) {
    Marker = 1;
  } else if (Scanner.TakeText(Settings.TimePMString) || Scanner.TakeText(u"PM")) {
    Marker = 2;
  }
  Scanner.SkipBlanks();
  if (!Scanner.AtEnd()) return false;
  // 12 becomes 0 before PM adds its 12 hours: 12:15 PM goes 12, 0, 12, while 1:15 PM gives 13 and
  // 12:00 AM stays at 0.
  if (Marker != 0) {
    if (Hour > 12) return false;
    if (Hour == 12) Hour = 0;
    if (Marker == 2) Hour += 12;
  }
  return TryEncodeTime(Hour, Min, Sec, MSec, Value);
}

bool TryStrToTime(std::u16string_view S, TDateTime& Value) {
  return TryStrToTime(S, Value, FormatSettings());
}

TDateTime StrToTime(std::u16string_view S, const TFormatSettings& Settings) {
  TDateTime Value = 0;
  if (!TryStrToTime(S, Value, Settings)) {
    throw EConvertError("'" + UnicodeToUtf8(S) + "' is not a valid time");
  }
  return Value;
}

TDateTime StrToTime(std::u16string_view S) { return StrToTime(S, FormatSettings()); }

TDateTime StrToTimeDef(std::u16string_view S, TDateTime Default, const TFormatSettings& Settings) {
  TDateTime Value = Default;
  return TryStrToTime(S, Value, Settings) ? Value : Default;
}

TDateTime StrToTimeDef(std::u16string_view S, TDateTime Default) {
  return StrToTimeDef(S, Default, FormatSettings());
}

}  // namespace Platform
