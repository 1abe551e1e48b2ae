#include "Platform/StrToTime.h"

#include <cstddef>

#include "Platform/Exception.h"
#include "Platform/PlatformText.h"

namespace Platform {
namespace {

class TTimeScanner {
 public:
  explicit TTimeScanner(std::u16string_view S) : FText(S) {}

  void SkipBlanks() {
    while (FPos < FText.size() && FText[FPos] == u' ') ++FPos;
  }
  bool AtEnd() const { return FPos == FText.size(); }
  bool Take(char16_t C) {
    if (FPos < FText.size() && FText[FPos] == C) {
      ++FPos;
      return true;
    }
    return false;
  }
  // Up to MaxDigits decimal digits; false when there is none.
  bool Number(int MaxDigits, int& Value) {
    const std::size_t Start = FPos;
    Value = 0;
    while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9' &&
           FPos - Start < static_cast<std::size_t>(MaxDigits)) {
      Value = Value * 10 + (FText[FPos] - u'0');
      ++FPos;
    }
    return FPos > Start;
  }
  bool TakeText(std::u16string_view Word) {
    if (Word.empty() || FText.size() - FPos < Word.size()) return false;
    if (!SameText(FText.substr(FPos, Word.size()), Word)) return false;
    FPos += Word.size();
    return true;
  }

 private:
  std::u16string_view FText;
  std::size_t FPos = 0;
};

}  // namespace

bool TryStrToTime(std::u16string_view S, TDateTime& Value, const TFormatSettings& Settings) {
  TTimeScanner Scanner(S);
  Scanner.SkipBlanks();
  int Hour = 0, Min = 0, Sec = 0, MSec = 0;
  // Four digits at most in each field: enough to refuse any out-of-range value without overflow.
  if (!Scanner.Number(4, Hour)) return false;
  if (Scanner.Take(Settings.TimeSeparator)) {
    if (!Scanner.Number(4, Min)) return false;
    if (Scanner.Take(Settings.TimeSeparator)) {
      if (!Scanner.Number(4, Sec)) return false;
      if (Scanner.Take(u'.') && !Scanner.Number(4, MSec)) return false;
    }
  }
  Scanner.SkipBlanks();
  int Marker = 0;  // 1 AM, 2 PM
  if (Scanner.TakeText(Settings.TimeAMString) || Scanner.TakeText(u"AM")) {
    Marker = 1;
  } else if (Scanner.TakeText(Settings.TimePMString) || Scanner.TakeText(u"PM")) {
    Marker = 2;
  }
  Scanner.SkipBlanks();
  if (!Scanner.AtEnd()) return false;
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
