#pragma once
// Arrays as one line of text (fields joined by a separator, or a quoted comma-separated
// line), and looking up byte-string values regardless of case and surrounding blanks.
// Stateless; any thread, as long as no other thread changes the arrays meanwhile. The arrays
// are only read. Nothing here raises an error of its own.
//
// Trimmed: without leading and trailing characters of code 32 and below; blank: empty once
// trimmed. A byte string is judged one character per byte.

#include <cstdint>
#include <string>

#include "Bytewell/AnsiChar.h"
#include "Rowmill/ArrayTypes.h"

namespace Rowmill {

// The trimmed items joined by Separator. A blank item still takes its place, so two
// separators meet ("a;;b"). When every item is blank the result is the separators alone,
// or the empty text when EmptyWhenBlank is set. An empty array gives the empty text.
std::u16string ArrayAsSeperatedString(const TArrayOfUnicodeStrings& Arr, char16_t Separator,
                                      bool EmptyWhenBlank);
AnsiString ArrayAsSeperatedString(const TArrayOfAnsiStrings& Arr, Bytewell::AnsiChar Separator,
                                  bool EmptyWhenBlank);

// One quoted comma-separated line:
//
//   "field0","field1",...,"fieldN"<CR><LF>
//
// i.e. a double quote (0x22), the first field, then per further field the three characters
// 0x22 0x2C 0x22 and the field, then a closing 0x22 and CR LF (0x0D 0x0A). Fields are copied
// unchanged: not trimmed, and a double quote inside a field is not escaped. With SkipBlank
// set, blank items are left out. When no field is written (an empty array, or every item
// skipped) the line is CR LF alone. The byte form builds the same bytes.
AnsiString ArrayAsCSVLine(const TArrayOfAnsiStrings& Arr, bool SkipBlank);
std::u16string ArrayAsCSVLine(const TArrayOfUnicodeStrings& Arr, bool SkipBlank);

// True when the two values are equal once upper-cased (ASCII letters only) and trimmed:
// "abc " and " ABC" are.
bool ConfirmValueArrayIndexSet(const AnsiString& Value1, const AnsiString& Value2);

// The index of the first item equal to Value under ConfirmValueArrayIndexSet's comparison, as
// one byte: 255 for no match and for an empty Value (a Value of blanks finds the first blank
// item); an index of 255 or more comes back as its low 8 bits.
std::uint8_t SetIndexFromArray(const AnsiString& Value, const TArrayOfAnsiStrings& Arr);

}  // namespace Rowmill
