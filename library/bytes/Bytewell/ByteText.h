#pragma once
// Byte-text versions of the run-time layer's string and C-string routines: substrings, case
// changes, C-string length, copy, search and comparison on byte strings and cursors.
// Pos is declared with AnsiString, StrPos with PAnsiChar.
//
// Copies go through the bounded CopyMemory and so raise Platform::Exception
// "CopyMemory Length exceeeded <n>" above 200000 bytes; Copy raises Platform::Exception
// "Bad use of AnsiCopy Offest=<Index>" for an index below 1 (byte string) or 0 (cursor).
// Destination cursors and addresses must hold room for what is written; they are not checked.
// Pure functions apart from the writes named; no locks.

#include <cstdint>

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"
#include "Platform/PlatformText.h"

namespace Bytewell {

// Count bytes of S from the 1-based Index, clipped to the end (positions worked out in 64 bits,
// so Copy(S, 2, MaxInt) is the rest of S). A negative Count that the clipping leaves as it is
// raises the bounded copy's exception.
AnsiString Copy(const AnsiString& S, int Index, int Count);
// Count bytes from Index (0-based) bytes after the cursor, within the bytes before its
// terminator.
AnsiString Copy(const PAnsiChar& P, int Index, int Count);
// The UTF-16 substring is the run-time layer's own.
using Platform::Copy;

AnsiString UpperCase(const AnsiString& S);
AnsiString LowerCase(const AnsiString& S);
using Platform::LowerCase;
using Platform::UpperCase;

// Replaces S by a new string holding a copy of its bytes (so S shares nothing); bounded copy.
void UniqueString(AnsiString& S);
// Always 0: every byte is a character of its own.
int ByteType(const AnsiString& S, int Index);

int StrLen(const PAnsiChar& P);
PAnsiChar StrScan(const PAnsiChar& P, Byte B);
PAnsiChar StrUpper(const PAnsiChar& P);
PAnsiChar StrLower(const PAnsiChar& P);
// First differing byte of P1 minus that of P2 (0..255 each); 0 for equal C strings.
int StrComp(const PAnsiChar& P1, const PAnsiChar& P2);
// Copies Source's bytes and terminator to Dest; returns Dest.
PAnsiChar StrCopy(const PAnsiChar& Dest, const PAnsiChar& Source);
// Copies at most MaxLen bytes of Source to Dest and writes a byte 0 after them.
PAnsiChar StrLCopy(const PAnsiChar& Dest, const PAnsiChar& Source, std::uint32_t MaxLen);
PAnsiChar StrLCopy(void* Dest, const PAnsiChar& Source, std::uint32_t MaxLen);

}  // namespace Bytewell
