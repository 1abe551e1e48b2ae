#pragma once
// The locale values the grid views ask for wherever they need them (numeric character tests,
// the spin editor's keypad decimal key), read from the process-wide format settings
// (Platform::FormatSettings) at each call, so a change of locale at start-up reaches them.
// GUI thread only (the format settings are not guarded). Throws nothing.

#include <string>

namespace KVTMSPickwell {

char16_t DateSeparator();
char16_t TimeSeparator();
std::u16string ShortDateFormat();
std::u16string ShortTimeFormat();
std::u16string LongTimeFormat();
char16_t ThousandSeparator();
char16_t DecimalSeparator();

}  // namespace KVTMSPickwell
