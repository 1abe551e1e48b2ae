#pragma once
// Byte arrays, the form in which a socket sends and receives raw bytes, and their conversions
// to and from the byte strings and texts the rest of the system keeps.
//
// A byte array is a plain vector of bytes: element 0 is the first byte on the wire. No
// conversion here changes, drops or adds a byte.
// Pure functions; any thread. Throws only where noted.

#include <vector>

#include "Bytewell/AnsiString.h"
#include "Bytewell/ByteTypes.h"
#include "Platform/PlatformText.h"

namespace Wirebits {

using Bytewell::AnsiString;
using Platform::UnicodeString;

using TBytes = std::vector<Bytewell::Byte>;

// A byte string holding every byte of Bytes, in order (byte 0 included). Raises
// Platform::ERangeError "Byte array too long for a byte string" when Bytes holds more bytes
// than a byte string can (2^31 - 1).
AnsiString BytesToAnsiStringKV(const TBytes& Bytes);

// Every byte of Text, first byte first.
TBytes ToBytesKV(const AnsiString& Text);

// The raw bytes of Text's UTF-16 code units, low byte of each first (UTF-16LE, no byte-order
// mark); two bytes per code unit.
TBytes ToBytesKV(const UnicodeString& Text);

}  // namespace Wirebits
