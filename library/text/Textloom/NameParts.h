#pragma once
// Splitting a person's full name, written title first and family name last, into the parts
// the name object stores: title abbreviation, initial, given name and family name.
//
// Thread-safe: plain functions of their arguments. Nothing here throws.

#include "Bytewell/AnsiChar.h"
#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace Textloom {

using Platform::UnicodeString;
using Platform::WideChar;

// Splits a full name written title first and family name last; every output is in capitals.
// The title output gets the stored abbreviation of a recognised first word (else ""); an
// initial (one character, or two with a comma or full stop second) goes to Initial and leaves
// GivenName as it was; otherwise Initial is a blank and the word becomes GivenName, except
// that a word with nothing behind it (or a one-word name) leaves GivenName as it was.
// FamilyName is the text after the last blank. An empty name leaves all outputs untouched.
//   "MR JOHN SMITH" -> MR, ' ', JOHN, SMITH;   "J. SMITH" -> "", 'J', (kept), SMITH
void ReConstructName(const UnicodeString& Name, WideChar& Initial, UnicodeString& Title,
                     UnicodeString& GivenName, UnicodeString& FamilyName);
// The byte form: works on the UTF-16 form of the name and of the outputs' current values and
// converts the four results back (the initial keeps the low byte of its character).
void ReConstructName(const Bytewell::AnsiString& Name, Bytewell::AnsiChar& Initial,
                     Bytewell::AnsiString& Title, Bytewell::AnsiString& GivenName,
                     Bytewell::AnsiString& FamilyName);

}  // namespace Textloom
