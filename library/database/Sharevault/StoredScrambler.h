#pragma once
// The chaining scrambler of stored object streams and supplementary-index keys of an
// encrypted database.
//
// THIS IS OBFUSCATION, NOT PROTECTION. Each byte is XOR-ed with the repeating key and with
// the plain byte before it; anyone holding one known plain text, or enough scrambled data,
// recovers the key. It keeps stored text from a casual look at a file and nothing more. The
// start value and the data-file mask (KV_SCRAMBLER_START_VALUE, KV_ENCRYPT_MAGIC_NUMBER_WITH)
// are build settings, not secrets: every program that opens such a database uses the same.
//
// For byte i of the block (b = plain byte, k = key byte i mod key length):
//   out[i] = b[i] XOR k XOR p,   p = b[i-1] (the previous PLAIN byte), p = start value for i=0
// in both directions: unscrambling recovers b[i] and then chains from it.

#include <cstdint>

#include "Bytewell/AnsiString.h"

namespace Sharevault {

// The first chaining byte (0x6B unless the build sets another).
inline constexpr std::uint8_t ScramblerStartValue =
    static_cast<std::uint8_t>(KV_SCRAMBLER_START_VALUE);

// Scrambles (Encrypt) or unscrambles Length bytes at Buffer in place with Key. An empty key or
// a Length below 1 leaves the bytes as they are. Raises nothing.
void ScrambleBlock(void* Buffer, std::int64_t Length, bool Encrypt,
                   const Bytewell::AnsiString& Key);

}  // namespace Sharevault
