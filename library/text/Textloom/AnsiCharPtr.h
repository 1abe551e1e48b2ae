#pragma once
// AnsiCharPtr: a byte cursor on the first byte of a byte string, through which the caller may
// read and write the string's bytes. The cursor keeps the bytes alive, and writes through it
// reach every copy that shares them (see AnsiString); nil for the empty string.

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"

namespace Textloom {

inline Bytewell::PAnsiChar AnsiCharPtr(const Bytewell::AnsiString& S) {
  return Bytewell::PAnsiChar(S);
}

}  // namespace Textloom
