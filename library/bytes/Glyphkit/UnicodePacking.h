#pragma once
// Lossless packing of UTF-16 text into bytes and back, for text that byte strings cannot
// hold one byte per character.
//
// Packed form: two bytes per code unit, low byte first (UTF-16LE without a byte-order mark).
//   offset 2i: low 8 bits of code unit i, offset 2i+1: its high 8 bits.
// Bytes from elsewhere with an odd count read as if a byte 0 followed the last one.
// Pure functions; any thread.

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"
#include "Platform/TStrings.h"

namespace Glyphkit {

using Bytewell::AnsiString;
using Platform::UnicodeString;

// The raw bytes of Text in the packed form; empty for an empty text.
AnsiString UnicodeAsAnsi(const UnicodeString& Text);

// The text packed in Bytes; an odd last byte becomes a code unit with high byte 0. Empty for
// no bytes. AnsiAsUnicode(UnicodeAsAnsi(T)) == T for every text T.
UnicodeString AnsiAsUnicode(const AnsiString& Bytes);

// For each item of Source in order, adds to Dest the item narrowed to bytes (one byte per code
// unit; an item that bytes cannot hold narrows to nothing) and then unpacked with
// AnsiAsUnicode, together with the item's object. Raises what Dest's AddObject raises.
void RecoverAnsiAsUnicodeListToUnicodeList(const Platform::TStrings& Source,
                                           Platform::TStrings& Dest);

// Kept for code that names it: it copies nothing and touches nothing.
void CopyMemoryKV(void* Dest, const void* Source, int Count);

}  // namespace Glyphkit
