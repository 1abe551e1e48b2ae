#pragma once
// Narrowing UTF-16 text to one byte per character and widening bytes back, the rule by which
// the object file decides whether a string is stored as bytes or as UTF-16; and the byte
// strings' code-page relabelling.
//
// Byte strings here carry no code-page mark, so relabelling between the default byte code
// page and UTF-8 gives the same bytes back, and the checks of a mark have nothing to check.
// Pure functions; any thread.

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace Glyphkit {

using Bytewell::AnsiString;
using Platform::UnicodeString;

// One byte per code unit, of the unit's value, when every unit is below 256; otherwise (and
// for an empty text) the empty byte string. A caller that must not lose text treats an empty
// result of a non-empty text as text that byte strings cannot hold.
AnsiString CompressedUnicode(const UnicodeString& Text);

// One code unit per byte, of the byte's value; empty for no bytes. Lossless.
UnicodeString DeCompressUnicode(const AnsiString& Bytes);

// The same bytes in a byte string of their own (relabelling only, no conversion).
AnsiString AnsiFrmUtf8(const AnsiString& Bytes);
AnsiString Utf8FrmAnsi(const AnsiString& Bytes);

// Empty for an empty text. When every code unit is below 256: one byte per unit, as
// CompressedUnicode gives them, NOT converted to UTF-8 although labelled so. Otherwise the
// UTF-8 encoding of Text (an unpaired surrogate becomes U+FFFD).
AnsiString Utf8FrmUnicodedPadding(const UnicodeString& Text);

}  // namespace Glyphkit
