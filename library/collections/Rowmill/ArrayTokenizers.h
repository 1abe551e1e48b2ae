#pragma once
// The tokenizers: routines that cut one text into an array of pieces, at a separator
// character, at a separator text, around bracket groups, or where the character class changes
// between digits, letters and other characters. Each returns a new array and changes none of
// its arguments. Byte-text and UTF-16 forms share a name; they differ only where noted.
//
// The separator tokenizers read their text as zero-terminated text: a character of code 0
// inside it ends it. The character-class split reads every character.
// Trimming removes leading and trailing characters of code 32 and below.
// Quoted mode honours the opening characters " ' ( < [ { with the partners " ' ) > ] }; the
// first partner found closes a group (brackets do not nest), and a group only counts when its
// partner is followed by the separator or ends the text.
//
// Stateless; any thread. Throws only what GetArrayBracketSepString passes on from the bracket
// reader for a group that is opened and never closed (Platform::Exception
// "Mismatched Brackets in >>" followed by the bracket and the contents read).

#include <string>

#include "Platform/TStrings.h"
#include "Rowmill/ArrayTypes.h"

namespace Rowmill {

using Bytewell::AnsiChar;

// Fields between single separator characters. Empty fields count ("a,,b" gives a, "", b; a
// final separator adds an empty field); Trim trims each field; SkipBlank drops empty fields.
// An empty text gives an empty array. A separator of code 0 cannot occur inside the text, so
// the whole text is then the one field.
TArrayOfAnsiStrings GetArrayFromString(const AnsiString& Text, AnsiChar Separator, bool Quoted,
                                       bool Trim, bool SkipBlank);
TArrayOfUnicodeStrings GetArrayFromString(const std::u16string& Text, char16_t Separator,
                                          bool Quoted, bool Trim, bool SkipBlank);
// A plain character literal as the separator of byte text: GetArrayFromString(S, ',', ...).
inline TArrayOfAnsiStrings GetArrayFromString(const AnsiString& Text, char Separator, bool Quoted,
                                              bool Trim, bool SkipBlank) {
  return GetArrayFromString(Text, AnsiChar(Separator), Quoted, Trim, SkipBlank);
}
// The byte form of GetArrayFromString under its own name.
TArrayOfAnsiStrings GetAnsiArrayFromString(const AnsiString& Text, AnsiChar Separator, bool Quoted,
                                           bool Trim, bool SkipBlank);

// Fields between occurrences of a separator text. Empty fields at the start are dropped, later
// ones stay unless SkipBlank; a separator at the end adds no field. An empty separator gives
// the whole text, untrimmed, as the only element. The forms differ at the end of the text: the
// UTF-16 form reads one more, empty, field after a quoted last field that is followed by a
// final separator ("\"a\";" gives a, "" in UTF-16 and a in bytes).
TArrayOfAnsiStrings GetArrayStrSepString(const AnsiString& Text, const AnsiString& Separator,
                                         bool Quoted, bool Trim, bool SkipBlank);
TArrayOfUnicodeStrings GetArrayStrSepString(const std::u16string& Text,
                                            const std::u16string& Separator, bool Quoted, bool Trim,
                                            bool SkipBlank);

// The runs outside bracket groups and the contents of the groups, in order, each trimmed
// (the runs also of punctuation at their ends, quotes kept), empty ones left out:
// "ab (cd) ef [gh] ij" gives ab, cd, ef, gh, ij. A run is measured up to the first occurrence
// of the following group's content in the whole text.
TArrayOfAnsiStrings GetArrayBracketSepString(const AnsiString& Text);

// Pieces of one character class each: digits (with SignsAsDigits also '+' and '-', with
// DollarAsDigit also '$'), letters, and other characters. A digit on either side of a change
// always makes a boundary; a change between letter and other only with SplitAll.
// The UTF-16 form works on the byte form of the text, so a text with a character above 255
// gives no pieces.
TArrayOfAnsiStrings GetArrayFromAlphaNumericString(const AnsiString& Text, bool SplitAll,
                                                   bool SignsAsDigits, bool DollarAsDigit);
TArrayOfUnicodeStrings GetArrayFromAlphaNumericString(const std::u16string& Text, bool SplitAll,
                                                      bool SignsAsDigits, bool DollarAsDigit);

// One row per string of List (nullptr or no strings: an empty array), each row
// GetArrayFromAlphaNumericString of that string. The byte form converts each string to bytes
// first. List is only read.
TTwoDArrayOfAnsiString GetAnsiArrayFromAlphaNumericStringList(const Platform::TStrings* List,
                                                              bool SplitAll, bool SignsAsDigits,
                                                              bool DollarAsDigit);
TTwoDArrayOfUnicodeString GetUnicodeArrayFromAlphaNumericStringList(const Platform::TStrings* List,
                                                                    bool SplitAll,
                                                                    bool SignsAsDigits,
                                                                    bool DollarAsDigit);

}  // namespace Rowmill
