#pragma once
// Postal addresses as people type them: splitting a first address line into street number
// part, street name and street type; a locality line into place name and postcode; a whole
// one-line address into first line, place name and postcode; and testing state and
// capital-city names.
//
// Words are the pieces of a text split at blanks, so two blanks in a row give an empty word.
// A postcode is exactly 4 digits (kept as typed), or 7 characters (a non-digit, any character,
// 5 digits), or 8 characters with a blank third (a non-digit, any character, a blank, 5
// digits), which is given without its blank; the longer forms are upper-cased.
//
// These are tolerant readers: text they cannot split gives empty outputs, and none of them
// raises the library's own errors (Platform::Exception); running out of memory still raises
// std::bad_alloc. Byte-string outputs are converted from the UTF-16 work texts (a text holding a
// character above 255 becomes the empty byte string). Thread-safe: plain functions.

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace Textloom {

using Platform::UnicodeString;

// Splits "12 SMITH ST" into "12", "SMITH", "ST". The line is trimmed and upper-cased and loses
// trailing commas, full stops, colons and semicolons. The last word, or the last two as a
// street type and a qualifier, give the street type as stored abbreviations ("STREET NORTH"
// gives "ST N"); the street number part runs up to the last word before the name's last word
// that holds a digit; the words between are the street name. All three outputs start empty.
//   "UNIT 5 12 SMITH STREET NORTH" -> "UNIT 5 12", "SMITH", "ST N"
//   "12 THE AVENUE" -> "12", "THE", "AV";   "SMITH ROAD" -> "", "SMITH", "RD"
void ReConstructAddressLine1(const UnicodeString& Line, UnicodeString& StreetNoPart,
                             UnicodeString& StreetName, UnicodeString& StreetType);
void ReConstructAddressLine1(const UnicodeString& Line, Bytewell::AnsiString& StreetNoPart,
                             Bytewell::AnsiString& StreetName, Bytewell::AnsiString& StreetType);

// Splits a locality line into place name and postcode, both upper-case. When the part after the
// last comma is a postcode, the parts before it joined by one blank are the place. Otherwise
// commas count as blanks and the last word (or, with 4 or more words, the last two) is tested;
// the words before it are the place, so ", " leaves two blanks in the place. Both outputs
// start empty.
//   "Springfield, 4000" -> "SPRINGFIELD", "4000"
//   "NORTH SIDE, SPRINGFIELD 4000" -> "NORTH SIDE  SPRINGFIELD", "4000"
void ReConstructAddressLine2(const UnicodeString& Line, UnicodeString& Place,
                             UnicodeString& Postcode);
void ReConstructAddressLine2(const Bytewell::AnsiString& Line, Bytewell::AnsiString& Place,
                             Bytewell::AnsiString& Postcode);

// Splits a one-line address into first line (case kept) and locality (place and postcode, as
// ReConstructAddressLine2 gives them). The first line ends at the last word that ends in a
// comma, full stop, colon or semicolon, not counting a last word or a trailing two-letter state
// code; without one, at the last street type. Postcode is read first as a hint: when it is not
// empty and the locality does not hold it, it is added to the locality before that is split.
// An empty address changes nothing; a blank one has only empty words, so it gives an empty
// first line and the hint's locality.
//   "12 Smith St, Springfield 4000" -> "12 Smith St", "SPRINGFIELD", "4000"
void ReconstructFullAddress(const UnicodeString& Address, UnicodeString& FirstLine,
                            UnicodeString& Place, UnicodeString& Postcode);
void ReconstructFullAddress(const Bytewell::AnsiString& Address, Bytewell::AnsiString& FirstLine,
                            Bytewell::AnsiString& Place, Bytewell::AnsiString& Postcode);

// True when Name is an Australian state or territory, by name or abbreviation ("nsw",
// "Victoria"), case ignored; "N.S.W." is not.
bool IsValidAustralianStateTeritory(const UnicodeString& Name);
// True when Name is an Australian capital city ("hobart"), case ignored.
bool IsValidAustralianCapital(const UnicodeString& Name);

}  // namespace Textloom
