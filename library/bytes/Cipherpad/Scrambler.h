#pragma once
// The repeating-key scrambler the remote protocol applies to its transaction frames and the
// configuration objects to stored fields.
//
// THIS IS OBFUSCATION, NOT PROTECTION. A repeating-key XOR hides text from a casual look at a
// packet or a file and nothing more: anyone who sees one known plain text, or enough scrambled
// data, recovers the key. Never rely on it to keep a secret from someone who wants it.

#include <cstddef>
#include <cstdint>

namespace Cipherpad {

// Scrambles Len bytes at Buffer in place: byte i is XOR-ed with byte i mod KeyLen of the
// KeyLen bytes at Key. Applying it twice with the same key restores the data. A KeyLen of 0
// is an empty key and leaves the buffer as it is (Key is not read). Raises nothing; Buffer
// must hold Len bytes and Key KeyLen bytes, and the caller owns Buffer for the call.
void encrypt(std::size_t Len, void* Buffer, std::uint16_t KeyLen, const void* Key);

}  // namespace Cipherpad
