#pragma once
// Stored passwords: a salted, slow one-way hash, never the password nor anything it can be
// read back from.
//
// Stored text (the user record's encoded-password string):
//   "$pbkdf2-sha256$" <iterations, decimal> "$" <salt, Base64> "$" <key, Base64>
// PBKDF2 with HMAC-SHA256 over the password's bytes, a fresh 16-byte random salt per setting
// and a 32-byte key. The iteration count is stored with each hash, so a later change of the
// setting (Sharevault::EngineConfig().PasswordIterations) leaves older hashes checkable. An
// empty stored text means "no password set" and matches nothing, not even an empty password;
// neither does a text that is not of this form, nor one whose count lies past
// MostStoredIterations(): a user record is an ordinary stored object, and a count written there
// must not make each log-on of that user cost minutes. Such a text is taken as damage and no
// derivation runs for it.
// Checking compares in constant time. Nothing here logs or keeps a password.
// Threads: any. Throws Platform::Exception "Password hashing failed" when the crypto library
// fails (never for a mismatch).

#include <cstdint>

#include "Bytewell/AnsiString.h"

namespace KVDbGeneralObj {

inline constexpr int PasswordSaltBytes = 16;
inline constexpr int PasswordKeyBytes = 32;

// PBKDF2-HMAC-SHA256 of APassword with ASalt, AIterations rounds, AKeyBytes of key.
Bytewell::AnsiString Pbkdf2Sha256(const Bytewell::AnsiString& APassword,
                                  const Bytewell::AnsiString& ASalt, std::uint32_t AIterations,
                                  int AKeyBytes);
// The stored text for APassword, with a new random salt and the configured iterations; for the
// empty password the empty text: no password set, which matches nothing.
Bytewell::AnsiString EncodePassword(const Bytewell::AnsiString& APassword);
// The largest iteration count a stored hash may carry: ten times the configured count, or ten
// times the default (600000) when a lower one is configured, so that hashes set before the
// setting was lowered still check.
std::uint32_t MostStoredIterations();
// True when AStored is a hash of this form with a count of 1 to MostStoredIterations(): the
// texts PasswordMatches runs the derivation for.
bool StoredHashUsable(const Bytewell::AnsiString& AStored);
// True when AStored is a hash of this form and APassword matches it.
bool PasswordMatches(const Bytewell::AnsiString& AStored, const Bytewell::AnsiString& APassword);

}  // namespace KVDbGeneralObj
