#include "KVDbGeneralObj/PasswordHash.h"

#include <string>

#include <gtest/gtest.h>

#include "Cipherpad/Base64.h"
#include "Sharevault/EngineConfig.h"

namespace KVDbGeneralObj {
namespace {

std::string Hex(const Bytewell::AnsiString& Bytes) {
  static const char Digits[] = "0123456789abcdef";
  std::string Out;
  for (char C : Bytes.View()) {
    Out += Digits[(static_cast<unsigned char>(C) >> 4) & 15];
    Out += Digits[static_cast<unsigned char>(C) & 15];
  }
  return Out;
}

TEST(PasswordHash, Pbkdf2MatchesTheStandardVector) {
  EXPECT_EQ(Hex(Pbkdf2Sha256("password", "salt", 1, 32)),
            "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
}

TEST(PasswordHash, StoredTextCarriesItsIterationsSaltAndKeyAndChecks) {
  Sharevault::EngineConfig().PasswordIterations = 1000;
  const std::string Stored = EncodePassword("Secret-9").ToStdString();
  ASSERT_EQ(Stored.rfind("$pbkdf2-sha256$1000$", 0), 0u) << Stored;
  const std::string Rest = Stored.substr(std::string("$pbkdf2-sha256$1000$").size());
  const std::size_t Dollar = Rest.find('$');
  ASSERT_NE(Dollar, std::string::npos);
  char Salt[20];
  EXPECT_EQ(Cipherpad::Base64ToBinaryDecode(Salt, 20, Bytewell::AnsiString(Rest.substr(0, Dollar))),
            16);
  char Key[40];
  EXPECT_EQ(Cipherpad::Base64ToBinaryDecode(Key, 40, Bytewell::AnsiString(Rest.substr(Dollar + 1))),
            32);
  EXPECT_EQ(
      Hex(Pbkdf2Sha256("Secret-9", Bytewell::AnsiString(std::string_view(Salt, 16)), 1000, 32)),
      Hex(Bytewell::AnsiString(std::string_view(Key, 32))));

  EXPECT_TRUE(PasswordMatches(Bytewell::AnsiString(Stored), "Secret-9"));
  EXPECT_FALSE(PasswordMatches(Bytewell::AnsiString(Stored), "secret-9"));
  EXPECT_FALSE(PasswordMatches(Bytewell::AnsiString(Stored), ""));
  // The same password twice: new salts, other texts, both still check; a later iteration
  // setting leaves the older hash checkable.
  Sharevault::EngineConfig().PasswordIterations = 3;
  const Bytewell::AnsiString Again = EncodePassword("Secret-9");
  EXPECT_NE(Again.ToStdString(), Stored);
  EXPECT_NE(EncodePassword("Secret-9"), Again);
  EXPECT_TRUE(PasswordMatches(Again, "Secret-9"));
  EXPECT_TRUE(PasswordMatches(Bytewell::AnsiString(Stored), "Secret-9"));
}

TEST(PasswordHash, NothingButAWellFormedHashEverMatches) {
  Sharevault::EngineConfig().PasswordIterations = 2;
  const std::string Good = EncodePassword("x").ToStdString();
  ASSERT_TRUE(PasswordMatches(Bytewell::AnsiString(Good), "x"));
  const std::string Salt = Good.substr(Good.find('$', 16) + 1, 24);
  const std::string Key = Good.substr(Good.rfind('$') + 1);
  const char* const Malformed[] = {
      "",  // no password set
      "password",
      "$pbkdf2-sha256$",
      "$pbkdf2-sha1$2$x$y",
  };
  for (const char* Stored : Malformed) {
    EXPECT_FALSE(PasswordMatches(Stored, "x")) << Stored;
    EXPECT_FALSE(PasswordMatches(Stored, "")) << Stored;
  }
  const std::string Built[] = {
      "$pbkdf2-sha256$0$" + Salt + "$" + Key,            // no rounds
      "$pbkdf2-sha256$x2$" + Salt + "$" + Key,           // not a number
      "$pbkdf2-sha256$999999999$" + Salt + "$" + Key,    // past any sane count
      "$pbkdf2-sha256$2$" + Salt + "$" + Key.substr(4),  // short key
      "$pbkdf2-sha256$2$" + Salt.substr(4) + "$" + Key,  // short salt
      "$pbkdf2-sha256$2$" + Salt + Key,                  // a field missing
      "$pbkdf2-sha256$2$" + Salt + "$",
  };
  for (const std::string& Stored : Built) {
    EXPECT_FALSE(PasswordMatches(Bytewell::AnsiString(Stored), "x")) << Stored;
  }
}

// A count far past the configured one is damage: refused before any derivation, however long
// that would take (2^31 - 1 rounds would take hours).
TEST(PasswordHash, AStoredCountPastTenTimesTheSettingIsRefusedWithoutDerivation) {
  Sharevault::EngineConfig().PasswordIterations = 2;
  const std::string Good = EncodePassword("x").ToStdString();
  const std::string Tail = Good.substr(Good.find('$', 16));  // "$" salt "$" key
  auto WithCount = [&](std::uint64_t Count) {
    return Bytewell::AnsiString("$pbkdf2-sha256$" + std::to_string(Count) + Tail);
  };
  const struct {
    std::uint32_t Setting;
    std::uint64_t Count;
    bool Usable;
  } Rows[] = {
      // A setting below the default keeps the default's bound: older hashes still check.
      {2, 600000, true},           {2, 6000000, true},          {2, 6000001, false},
      {600000, 6000000, true},     {600000, 6000001, false},    {600000, 100000000, false},
      {600000, 2147483647, false}, {600000, 4294967295, false}, {2000000, 20000000, true},
      {2000000, 20000001, false},
  };
  for (const auto& Row : Rows) {
    Sharevault::EngineConfig().PasswordIterations = Row.Setting;
    EXPECT_EQ(StoredHashUsable(WithCount(Row.Count)), Row.Usable)
        << Row.Setting << " " << Row.Count;
    if (!Row.Usable) {
      EXPECT_FALSE(PasswordMatches(WithCount(Row.Count), "x")) << Row.Count;
    }
  }
  Sharevault::EngineConfig().PasswordIterations = 2;
  EXPECT_TRUE(StoredHashUsable(Bytewell::AnsiString(Good)));
  EXPECT_TRUE(PasswordMatches(Bytewell::AnsiString(Good), "x"));
  EXPECT_FALSE(StoredHashUsable(""));
}

// The empty password is "no password set": stored as the empty text, never as a hash that the
// empty password would match at log-on.
TEST(PasswordHash, TheEmptyPasswordIsStoredAsNoneSet) {
  Sharevault::EngineConfig().PasswordIterations = 2;
  const Bytewell::AnsiString Stored = EncodePassword("");
  EXPECT_TRUE(Stored.IsEmpty());
  EXPECT_FALSE(PasswordMatches(Stored, ""));
}

}  // namespace
}  // namespace KVDbGeneralObj
