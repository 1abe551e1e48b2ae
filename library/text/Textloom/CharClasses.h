#pragma once
// Character classes of the text routines and the tests built on them: digits, letters, the
// numeric test with its sign-and-point option, and searches for the first digit or the first
// member of a character set.
//
// Classes are ASCII only: a digit is '0'..'9', a letter 'A'..'Z' or 'a'..'z'; no character of
// any other script counts. Each test exists for byte text (AnsiString, AnsiChar) and UTF-16 text
// (UnicodeString, WideChar) under one name and behaves the same in both.
// Pure functions: any thread, no state, nothing throws.

#include <cstdint>

#include "Bytewell/AnsiChar.h"
#include "Bytewell/AnsiString.h"
#include "Textloom/CharSet.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

using Bytewell::AnsiChar;
using Bytewell::AnsiString;
using Bytewell::Byte;

constexpr bool IsDigitCode(std::uint32_t Code) noexcept { return Code >= '0' && Code <= '9'; }
constexpr bool IsLetterCode(std::uint32_t Code) noexcept {
  return (Code >= 'A' && Code <= 'Z') || (Code >= 'a' && Code <= 'z');
}
constexpr bool IsAlphaNumericCode(std::uint32_t Code) noexcept {
  return IsDigitCode(Code) || IsLetterCode(Code);
}
// A digit; with SignAndPoint also '+', '-' or '.'.
constexpr bool IsNumericCode(std::uint32_t Code, bool SignAndPoint) noexcept {
  return IsDigitCode(Code) || (SignAndPoint && (Code == '+' || Code == '-' || Code == '.'));
}

// The numeric test of one character (see IsNumericCode). A plain char is not accepted: pass an
// AnsiChar, a Byte or a WideChar so it is clear which text the character comes from.
bool KVNumeric(AnsiChar C, bool SignAndPoint);
bool KVNumeric(Byte C, bool SignAndPoint);
bool KVNumeric(WideChar C, bool SignAndPoint);
// Every character passes the test; the empty text does. Nothing else is checked, so with the
// flag "+", "-." and "1.2.3" are all numeric.
bool KVNumeric(const AnsiString& S, bool SignAndPoint);
bool KVNumeric(const UnicodeString& S, bool SignAndPoint);

// True when some byte of S is a digit.
bool ContainsNumeric(const AnsiString& S);

// True when every character is a digit, except that the first may be '+' or '-'. The empty
// text, "+" and "-" give True.
bool IntOnly(const UnicodeString& S);

// 0-based index of the first digit, -1 when there is none.
int PosFirstNumeric(const AnsiString& S);
int PosFirstNumeric(const UnicodeString& S);

// 1-based position of the first character that is a member of Set, 0 when none is.
int PosSet(const UnicodeString& S, const TSysCharSet& Set);

// 0-based index of the last byte: Length - 1, and -1 for the empty string.
int KVLastChar(const AnsiString& S);

}  // namespace Textloom
