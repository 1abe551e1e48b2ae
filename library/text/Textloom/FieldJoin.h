#pragma once
// Putting fields together: separators replaced by another, an array of fields joined into one
// byte text with optional quotes, and the names of the set bits of a 32-bit word.
// Pure functions: any thread; nothing throws.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "Bytewell/AnsiChar.h"
#include "Bytewell/AnsiString.h"
#include "Rowmill/ArrayTypes.h"

namespace Textloom {

using Bytewell::AnsiChar;
using Bytewell::AnsiString;

// Text with every occurrence of each old separator, in order, replaced by NewSep (left to
// right, not overlapping, bytes compared exactly). A later separator also sees what earlier
// replacements made. Empty old separators are skipped.
AnsiString ReplaceSeps(const AnsiString& Text, const AnsiString& NewSep,
                       std::span<const AnsiString> OldSeps);
AnsiString ReplaceSeps(const AnsiString& Text, const AnsiString& NewSep,
                       std::initializer_list<AnsiString> OldSeps);

// The names whose bits are set in Bits (Names[i] for bit i), joined with Separator. Names past
// the 32nd are never used.
AnsiString LongWordSetAsString(std::uint32_t Bits, const AnsiString& Separator,
                               std::span<const AnsiString> Names);
AnsiString LongWordSetAsString(std::uint32_t Bits, const AnsiString& Separator,
                               std::initializer_list<AnsiString> Names);

// The fields joined with Separator, each by QuoteStyle: 0 as it is, 1 between apostrophes,
// 2 between double quotes, any other style left out (its separator stays). Quotes inside a
// field are not escaped. ["a", "b"] with ';' and style 1 gives 'a';'b'.
AnsiString ArrayOfFieldToText(const Rowmill::TArrayOfAnsiStrings& Fields, AnsiChar Separator,
                              int QuoteStyle);

}  // namespace Textloom
