#pragma once
// Base64 coding of arbitrary bytes into lines of text, as the transport puts scrambled frames
// into message bodies.
//
// Line format (the bytes of the text):
//   input is taken three bytes at a time, B0 B1 B2, forming V = B0 << 16 | B1 << 8 | B2;
//   each group becomes four characters of Base64Code, bits 18-23 of V first;
//   a last group of one byte ends "xx==", of two bytes "xxx=";
//   every 76 characters (19 groups) a CR LF (13, 10) follows, but only when more input
//   remains: the text never ends with CR LF, and 57 bytes or fewer give a single line.
//
// Decoding skips CR and LF anywhere, stops at a byte 0, and takes characters outside the
// alphabet as the value 0. Everything here may be called from any thread.

#include <cstdint>
#include <string_view>

#include "Bytewell/AnsiString.h"

namespace Cipherpad {

using Bytewell::AnsiString;

// The standard alphabet; a character's value is its index.
inline constexpr std::string_view Base64Code =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The Base64 text of the bytes of S.
AnsiString Base64Encode(const AnsiString& S);

// The Base64 text of Len bytes at Buffer; empty for Len below 1.
AnsiString BinaryToBase64Encode(const void* Buffer, std::int32_t Len);

// Decodes the Base64 text Code into Buffer, which holds BufLen bytes. Returns the number of
// bytes written, 0 for an empty Code, or -1 when the decoded bytes do not fit (the bytes that
// fitted have been written). Decoding stops without error when the buffer is exactly full at
// the end of a group. Raises Platform::Exception with the message
//   "Base64ToBinaryDecode :<" + Code + ">:" + the reason
// when a group follows one that held "=" or the text ends inside a group; Code's bytes
// appear one character per byte.
std::int32_t Base64ToBinaryDecode(void* Buffer, std::int32_t BufLen, const AnsiString& Code);

}  // namespace Cipherpad
