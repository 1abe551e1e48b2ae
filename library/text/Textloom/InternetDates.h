#pragma once
// The date and time of an internet date text such as "Sunday, 06-Nov-1994 08:49:37 GMT": a
// weekday, a comma, a date of exactly 11 characters (dd-Mon-yyyy), a blank and the time
// hh:mm:ss. What follows the time (a zone name) is ignored and no zone conversion is done.
// Pure function: any thread; never raises.

#include "Platform/DateTime.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

// The local date-time the text names; 0 when it is not of that form (a date field that is not
// 11 characters, a month name not recognised, a number that does not read, a date or time that
// does not exist) and for a nil cursor. The text is read as zero-terminated UTF-16.
Platform::TDateTime InternetDateTime(PWideChar Text);

}  // namespace Textloom
