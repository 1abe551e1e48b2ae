#pragma once
// Taking the leading token off byte text, and a cursor at a byte string's last byte.
// Pure functions of their arguments; any thread.

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"

namespace Pickwell {

using Bytewell::AnsiString;
using Bytewell::PAnsiChar;

// Takes the leading token off S. Bytes are taken from the front of S until one that occurs in
// StopChars (it stays at the front of S) or in Separators (it is consumed, and not part of the
// token). The token and the rest left in S are then trimmed of bytes 0 to 32 at both ends.
// Separators and StopChars are sets of bytes; a byte in both counts as a stop character.
AnsiString GetTokenMk3(AnsiString& S, const AnsiString& Separators, const AnsiString& StopChars);

// A cursor at the last byte of S that keeps S's buffer; nil for an empty S.
PAnsiChar AnsiLastChar(const AnsiString& S);

}  // namespace Pickwell
