#pragma once
// The value of one hexadecimal digit, for every reader of hex text (Val's "$" numbers, hex
// bytes and character codes). Pure; any thread; never throws.

namespace Platform {

// 0 to 15 for '0'-'9', 'A'-'F' and 'a'-'f'; -1 for any other character.
constexpr int HexDigitValue(char16_t C) noexcept {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return -1;
}

}  // namespace Platform
