#include "Textloom/InternetDates.h"

#include "Platform/Exception.h"
#include "Textloom/Fields.h"
#include "Textloom/Years.h"

namespace Textloom {

Platform::TDateTime InternetDateTime(PWideChar Text) {
  try {
    PWideChar P = Text;
    FieldSep(P, u',');  // the weekday
    const UnicodeString Date = FieldSep(P, u' ');
    // dd-Mon-yyyy
    if (Date.size() != 11) return 0;
    Platform::TDateTime Result = Platform::EncodeDate(
        Platform::StrToInt(Platform::Copy(Date, 8, 4)), MonthAsInt(Platform::Copy(Date, 4, 3)),
        Platform::StrToInt(Platform::Copy(Date, 1, 2)));
    if (Result > 0) {
      // hh:mm:ss
      const UnicodeString Time = FieldSep(P, u' ');
      Result += Platform::EncodeTime(Platform::StrToInt(Platform::Copy(Time, 1, 2)),
                                     Platform::StrToInt(Platform::Copy(Time, 4, 2)),
                                     Platform::StrToInt(Platform::Copy(Time, 7, 2)), 0);
    }
    return Result;
  } catch (const Platform::EConvertError&) {
    // A part that is no number, or a date or time that does not exist: not an internet date.
    return 0;
  }
}

}  // namespace Textloom
