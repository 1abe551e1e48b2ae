/*
 * Forwards each query to one field of the process-wide Platform::FormatSettings. Nothing is cached
 * here, and the format strings are returned by value, so text a caller keeps does not follow a
 * later change of the settings.
 */
#include "KVTMSPickwell/KVTMSPickwell.h"

#include "Platform/FormatSettings.h"

namespace KVTMSPickwell {

char16_t DateSeparator() { return Platform::FormatSettings().DateSeparator; }
char16_t TimeSeparator() { return Platform::FormatSettings().TimeSeparator; }
std::u16string ShortDateFormat() { return Platform::FormatSettings().ShortDateFormat; }
std::u16string ShortTimeFormat() { return Platform::FormatSettings().ShortTimeFormat; }
std::u16string LongTimeFormat() { return Platform::FormatSettings().LongTimeFormat; }
char16_t ThousandSeparator() { return Platform::FormatSettings().ThousandSeparator; }
char16_t DecimalSeparator() { return Platform::FormatSettings().DecimalSeparator; }

}  // namespace KVTMSPickwell
