#pragma once
// Val: the lenient number reading. It reads a number from the front of a text and reports the
// 1-based position of the first character it cannot use, or 0 when it used the whole text.
// Callers that want "the number at the front" read, cut the text at the reported position and
// read again; nothing here raises.
//
// Accepted syntax (the text must end right after the number; a trailing blank is a character
// that cannot be used):
//   integer: blanks, an optional '+' or '-', then decimal digits, or hexadecimal digits after
//            '$' or "0x" (the same forms StrToInt takes)
//   real:    blanks, an optional '+' or '-', decimal digits with an optional '.' and fraction
//            (at least one digit in all), then an optional exponent 'e' or 'E' with an optional
//            sign and at least one digit. The point is always '.', whatever the locale.
// Blanks are the space character only.
//
// On a rejected text Value is the number the usable characters before the reported position
// make (0 when there is none), so "12abc" gives 12 with code 3. A digit that would take the
// value out of its range is itself unusable: "2147483648" gives 214748364 with code 10, and a
// real beyond the range of double is refused from its first digit (value 0).
//
// Thread-safe: pure functions.

#include <cstdint>
#include <string_view>

namespace Platform {

void Val(std::u16string_view S, std::int32_t& Value, int& Code);
void Val(std::u16string_view S, double& Value, int& Code);

}  // namespace Platform
