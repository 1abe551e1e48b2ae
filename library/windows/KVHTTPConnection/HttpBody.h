#pragma once
// The body of every HTTP request and reply of the remote road, the client's and the gateway's
// alike:
//
//   "<HTTP><BODY>"   Base64 text   "</BODY></HTTP>"
//
// The Base64 text (Cipherpad's: lines of 76 characters joined by CR LF, no CR LF at the end)
// codes these bytes, masked:
//
//   offset  length  content
//   0       12      the reference id, decimal, right-aligned, blank-padded ("%12d")
//   12      1       "*"
//   13      rest    one whole frame (Wirepact/TransactionFrame.h), unchanged
//
// Masking XORs byte i with byte i mod 4 of HttpMask, the bytes of EncryptMagicNumberWith low
// byte first (1B A9 C7 5E by default). It is obfuscation, not protection: the mask is the same
// in every program. Only https keeps a body from other eyes.
//
// Pure functions: any thread. UnPackageHTTP raises Platform::Exception for Base64 text that
// does not decode (Cipherpad's text); everything else answers with an empty result.

#include <array>

#include "Bytewell/AnsiString.h"

namespace KVHTTPConnection {

using Bytewell::AnsiString;

inline constexpr const char* HttpBodyStart = "<HTTP><BODY>";
inline constexpr const char* HttpBodyEnd = "</BODY></HTTP>";

// The 4 mask bytes, low byte of EncryptMagicNumberWith first.
std::array<Bytewell::Byte, 4> HttpMask();

// The body form of one frame for the reference id ARefObj.
AnsiString PackageforHTTP(const AnsiString& AData, int ARefObj);

// The frame inside a body, and its reference id (0 when the first 12 bytes are no number).
// Empty, with ARefObj 0, when a marker is missing or the payload is shorter than the position
// of the start marker (both markers at the start of the text, as this system writes them, take
// any payload), and empty when the unmasked bytes are too few to hold the id and "*".
AnsiString UnPackageHTTP(const AnsiString& ADataToDecode, int& ARefObj);

}  // namespace KVHTTPConnection
