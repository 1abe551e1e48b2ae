#pragma once
// Street-number texts as people type them ("5/23", "UNIT 5 23", "23A", "12-14"): splitting
// one into unit number, street number and leftover words, and comparing two of them.
//
// Thread-safe: plain functions of their arguments. Nothing here throws.

#include "Bytewell/AnsiString.h"

namespace Textloom {

// Reads the upper-cased, trimmed text from right to left. The street number is the rightmost
// run of digits, capitals and '-'; the unit number is the digits just before it (after any
// separator); what stands further left (blanks, '-', digits and capitals) is the leftover,
// trimmed. A separator at the far right is skipped. The three outputs are overwritten.
//   "5/23"      -> leftover "",     unit "5", number "23"
//   "UNIT 5 23" -> leftover "UNIT", unit "5", number "23"
//   "23A"       -> number "23A";    "12-14" -> number "12-14";   "" -> all three empty
void ReconstructUnitStreetNo(const Bytewell::AnsiString& Text, Bytewell::AnsiString& Leftover,
                             Bytewell::AnsiString& UnitNo, Bytewell::AnsiString& StreetNo);

// True when A and B give the same unit number and the same street number (leftovers are not
// compared): "5/23" matches "5 / 23", "23" does not match "5/23".
bool MatchStreetNo(const Bytewell::AnsiString& A, const Bytewell::AnsiString& B);

}  // namespace Textloom
