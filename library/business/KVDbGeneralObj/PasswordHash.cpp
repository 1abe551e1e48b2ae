/*
 * Turns a password into a text that carries all that is needed to check it later, and checks a
 * password against such a text. Setting draws a salt, derives a key with the configured count and
 * joins count, salt and key into one string. Checking takes the string apart first, derives again
 * with the count and salt found in it, and compares the two keys. Both ways use the same
 * derivation, so a change to it makes the hashes already stored stop matching. The engine
 * configuration is read afresh at each call.
 */
#include "KVDbGeneralObj/PasswordHash.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "Cipherpad/Base64.h"
#include "Platform/Exception.h"
#include "Platform/RandomBytes.h"
#include "Sharevault/EngineConfig.h"

namespace KVDbGeneralObj {

namespace {

constexpr std::string_view Scheme = "$pbkdf2-sha256$";
// How far past the configured count (or the default, when a lower one is configured) a stored
// count may lie.
constexpr std::uint64_t IterationsHeadroom = 10;

std::string Base64(const std::string& Bytes) {
  return Cipherpad::BinaryToBase64Encode(Bytes.data(), static_cast<std::int32_t>(Bytes.size()))
      .ToStdString();
}

// Succeeds only when Text decodes to exactly Expected bytes; Out is left untouched otherwise. The
// three spare bytes (19 for a 16-byte salt) leave room for a slightly longer result to show up as
// a wrong count.
bool FromBase64(std::string_view Text, int Expected, std::string& Out) {
  if (Text.empty()) return false;
  std::vector<char> Buffer(static_cast<std::size_t>(Expected) + 3);
  try {
    const std::int32_t N = Cipherpad::Base64ToBinaryDecode(
        Buffer.data(), static_cast<std::int32_t>(Buffer.size()), Bytewell::AnsiString(Text));
    if (N != Expected) return false;
  } catch (const Platform::Exception&) {
    return false;
  }
  Out.assign(Buffer.data(), static_cast<std::size_t>(Expected));
  return true;
}

struct TStoredHash {
  std::uint32_t Iterations = 0;
  std::string Salt;
  std::string Key;
};

bool Parse(std::string_view Stored, TStoredHash& Hash) {
  // substr stops at the end of a shorter text, which then compares unequal instead of throwing.
  if (Stored.substr(0, Scheme.size()) != Scheme) return false;
  Stored.remove_prefix(Scheme.size());
  const std::size_t AfterCount = Stored.find('$');
  if (AfterCount == std::string_view::npos) return false;
  const std::string_view Count = Stored.substr(0, AfterCount);
  const auto [End, Error] =
      std::from_chars(Count.data(), Count.data() + Count.size(), Hash.Iterations);
  // Both tests are needed: "x2" or a number too large for 32 bits sets Error, while "2x" parses as
  // 2 and is caught only because End stops before the x.
  if (Error != std::errc() || End != Count.data() + Count.size()) return false;
  if (Hash.Iterations == 0 || Hash.Iterations > MostStoredIterations()) return false;
  Stored.remove_prefix(AfterCount + 1);
  const std::size_t AfterSalt = Stored.find('$');
  if (AfterSalt == std::string_view::npos) return false;
  // '$' is not a Base64 character, so the first one after the count must end the salt. Hash may be
  // partly filled when this fails, so callers use it only after True.
  return FromBase64(Stored.substr(0, AfterSalt), PasswordSaltBytes, Hash.Salt) &&
         FromBase64(Stored.substr(AfterSalt + 1), PasswordKeyBytes, Hash.Key);
}

}  // namespace

std::uint32_t MostStoredIterations() {
  const std::uint64_t Configured = Sharevault::EngineConfig().PasswordIterations;
  const std::uint64_t Default = Sharevault::TEngineConfig{}.PasswordIterations;
  // The product is formed in 64 bits because a setting of 500000000 would give 5000000000, past 32
  // bits. The cap is the largest int, the type in which the derivation takes its count.
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::max(Configured, Default) * IterationsHeadroom,
                              std::numeric_limits<std::int32_t>::max()));
}

bool StoredHashUsable(const Bytewell::AnsiString& AStored) {
  TStoredHash Hash;
  return !AStored.IsEmpty() && Parse(AStored.View(), Hash);
}

Bytewell::AnsiString Pbkdf2Sha256(const Bytewell::AnsiString& APassword,
                                  const Bytewell::AnsiString& ASalt, std::uint32_t AIterations,
                                  int AKeyBytes) {
  std::string Key(static_cast<std::size_t>(AKeyBytes), '\0');
  const std::string_view Password = APassword.View();
  const std::string_view Salt = ASalt.View();
  if (PKCS5_PBKDF2_HMAC(Password.data(), static_cast<int>(Password.size()),
                        reinterpret_cast<const unsigned char*>(Salt.data()),
                        static_cast<int>(Salt.size()), static_cast<int>(AIterations), EVP_sha256(),
                        AKeyBytes, reinterpret_cast<unsigned char*>(Key.data())) != 1) {
    throw Platform::Exception("Password hashing failed");
  }
  return Bytewell::AnsiString(std::string_view(Key));
}

Bytewell::AnsiString EncodePassword(const Bytewell::AnsiString& APassword) {
  if (APassword.IsEmpty()) return Bytewell::AnsiString();
  std::string Salt(PasswordSaltBytes, '\0');
  Platform::RandomBytes(Salt.data(), Salt.size());
  const std::uint32_t Iterations = Sharevault::EngineConfig().PasswordIterations;
  const std::string Key = Pbkdf2Sha256(APassword, Bytewell::AnsiString(std::string_view(Salt)),
                                       Iterations, PasswordKeyBytes)
                              .ToStdString();
  // Parse reads the fields in this order, so the two must change together.
  const std::string Text =
      std::string(Scheme) + std::to_string(Iterations) + "$" + Base64(Salt) + "$" + Base64(Key);
  return Bytewell::AnsiString(std::string_view(Text));
}

bool PasswordMatches(const Bytewell::AnsiString& AStored, const Bytewell::AnsiString& APassword) {
  TStoredHash Hash;
  if (AStored.IsEmpty() || !Parse(AStored.View(), Hash)) return false;
  const std::string Key = Pbkdf2Sha256(APassword, Bytewell::AnsiString(std::string_view(Hash.Salt)),
                                       Hash.Iterations, PasswordKeyBytes)
                              .ToStdString();
  // Both buffers hold 32 bytes here: Parse has refused any other key length, and the derivation
  // was asked for the same size.
  return CRYPTO_memcmp(Key.data(), Hash.Key.data(), PasswordKeyBytes) == 0;
}

}  // namespace KVDbGeneralObj
