#pragma once
// The coding of user names in the configuration manager's user list and in each user's record.
// It is obfuscation, not protection: names must be listed back, and anyone with the file can
// decode them. Passwords are never coded this way (PasswordHash.h).
//
// Key word of a user (derived from the user record's object number n, never stored):
//   w := max(n, 1); while w < 0x10000000: w := w * 7; kw := w XOR 0x5A5AA5A5 (0 -> 0x5A5AA5A5)
// so object 1 has the key word 0x4A8C9F54.
// Coded name: the upper-case name with byte i XOR-ed with byte (i mod 4) of the key word, low
// byte first (the repeating-key scrambler), the same length as the name.
// Pure functions; nothing throws.

#include <cstdint>

#include "Bytewell/AnsiString.h"

namespace KVDbGeneralObj {

// The longest name the coding keeps: a longer one decodes to nothing.
inline constexpr int MaxCodedUserNameLength = 255;

std::uint32_t ObjectKeyWord(std::int32_t AObjectNumber);
// Codes (or, applied again, decodes) AName with AKeyWord.
Bytewell::AnsiString CodeName(const Bytewell::AnsiString& AName, std::uint32_t AKeyWord);
// The name coded in ACoded; empty for a key word of 0 or a text longer than 255 bytes.
Bytewell::AnsiString DecodeName(const Bytewell::AnsiString& ACoded, std::uint32_t AKeyWord);

}  // namespace KVDbGeneralObj
