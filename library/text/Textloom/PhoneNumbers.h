#pragma once
// Phone numbers as people type them: splitting a text such as "(02) 9876-5432" into the area
// code and number the business objects store, building the display form back, and the
// normalised form the phone search compares.
//
// Thread-safe: plain functions of their arguments. Nothing here throws.

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace Textloom {

using Platform::UnicodeString;

// The display form: "(" area ") " number, or the number alone when Area is empty. A number of
// more than 7 characters that is all digits (a leading sign allowed) gets a blank after its
// fourth character: ("02", "98765432") gives "(02) 9876 5432".
UnicodeString ReconstructPhoneNumber(const UnicodeString& Area, const UnicodeString& Number);

// Splits a phone text into the digits of its area code and the digits of its number. The area
// code is what stands between a leading "(" and the first ")" when that ")" is at position 3
// or later (at most 256 characters after it are taken for the number); otherwise the area
// code is empty and every digit of the text is the number. An empty text gives two empty
// outputs. "(02) 9876-5432" gives "02" and "98765432"; "9876 5432" gives "" and "98765432".
void DeconstructPhoneNumber(const UnicodeString& Phone, UnicodeString& Area, UnicodeString& Number);
void DeconstructPhoneNumber(const Bytewell::AnsiString& Phone, Bytewell::AnsiString& Area,
                            Bytewell::AnsiString& Number);

// The form the phone search compares: DeconstructPhoneNumber into Area and Number, then the
// number alone when there is no area code, else ReconstructPhoneNumber(Area, Number).
// "(02) 98765432" gives "(02) 9876 5432".
UnicodeString StandardSearchPhoneFormat(const UnicodeString& Phone, UnicodeString& Area,
                                        UnicodeString& Number);

}  // namespace Textloom
