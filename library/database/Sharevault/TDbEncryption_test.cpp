// The encryption part: which bytes of which streams are scrambled, the key a scrambling write
// needs, the classes kept in clear, and the data file's magic.

#include "Sharevault/TDbEncryption.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::WriteFileBytes;
using SharevaultTesting::B;
using SharevaultTesting::MessageOf;

// Never barred in these tests, so its streams stay in clear only when they are too short or the
// flag is off.
constexpr std::uint16_t PlainClass = 2;
constexpr std::uint16_t BarredClass = 3;

// A stream: class register index, data version 21900, then Body.
std::string StreamOf(std::uint16_t Reg, const std::string& Body) {
  // Low byte first, the order in which StreamWord reads both words: 0x8C and 0x55 give 0x558C,
  // which is 21900.
  return B({Reg & 0xFF, Reg >> 8, 0x8C, 0x55}) + Body;
}

// What the Review callback was told; Calls tells a callback that never ran from one that was
// handed zeros.
struct TReviewed {
  int Calls = 0;
  std::uint16_t RegIndex = 0;
  std::uint16_t Version = 0;
};

// Runs a copy of In through ScrambleStream and returns the whole stream, header words included, so
// a comparison also catches a change in the first four bytes. Encrypt false unscrambles.
std::string Converted(const TDbEncryption& Encryption, const std::string& In, bool Encrypt,
                      TReviewed* Reviewed = nullptr) {
  Platform::TMemoryStream S;
  S.WriteBuffer(In.data(), static_cast<std::int64_t>(In.size()));
  Encryption.ScrambleStream(S, Encrypt, [Reviewed](std::uint16_t RegIndex, std::uint16_t Version) {
    if (Reviewed == nullptr) return;
    ++Reviewed->Calls;
    Reviewed->RegIndex = RegIndex;
    Reviewed->Version = Version;
  });
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

// Key, flag and one barred class together, so that each test can take away a single condition. Bar
// returns true here because the list of a new object is empty.
TDbEncryption Keyed() {
  TDbEncryption Encryption;
  Encryption.SetKey("The Key Text");
  Encryption.SetEncrypted(true);
  EXPECT_TRUE(Encryption.Bar(BarredClass));
  return Encryption;
}

TEST(TDbEncryption, OnlyBytesFromFourOfLongEnoughStreamsOfUnbarredClassesAreScrambled) {
  TDbEncryption Encryption = Keyed();
  // Four header bytes and one of body make 5, one short of SmallestScrambledStream.
  const std::string Five = StreamOf(PlainClass, "a");
  EXPECT_EQ(Converted(Encryption, Five, true), Five);
  Platform::TMemoryStream FiveBytes;
  FiveBytes.WriteBuffer(Five.data(), 5);
  EXPECT_TRUE(Encryption.StaysInClear(FiveBytes));

  // At 6 bytes this is the shortest stream that is scrambled, and only its last two bytes may
  // change.
  const std::string Six = StreamOf(PlainClass, "ab");
  std::string Expected = "ab";
  // The body is scrambled by itself for comparison, which pins that ScrambleStream starts the
  // scrambler afresh at byte 4 and leaves the header out of it.
  Encryption.BlockEncrypt(Expected.data(), 2, true);
  TReviewed Reviewed;
  const std::string Out = Converted(Encryption, Six, true, &Reviewed);
  EXPECT_EQ(Out, Six.substr(0, 4) + Expected);
  EXPECT_EQ(Reviewed.Calls, 1);
  EXPECT_EQ(Reviewed.RegIndex, PlainClass);
  EXPECT_EQ(Reviewed.Version, 21900);
  EXPECT_EQ(Converted(Encryption, Out, false), Six);

  // At 18 bytes it is long enough to be scrambled, so only the bar keeps it in clear; the bar is
  // checked before Review is called.
  const std::string Barred = StreamOf(BarredClass, "control object");
  TReviewed NotReviewed;
  EXPECT_EQ(Converted(Encryption, Barred, true, &NotReviewed), Barred);
  EXPECT_EQ(NotReviewed.Calls, 0);

  // Key and length still allow scrambling, so the flag alone decides here.
  Encryption.SetEncrypted(false);
  EXPECT_EQ(Converted(Encryption, Six, true), Six);
}

TEST(TDbEncryption, AnEncryptedDatabaseWithoutAKeyRefusesToScrambleAStream) {
  TDbEncryption Encryption;
  Encryption.SetEncrypted(true);
  EXPECT_FALSE(Encryption.HasKey());
  const std::string Six = StreamOf(PlainClass, "ab");
  // Only the scrambling direction raises; the length and the bar are checked before the key.
  EXPECT_EQ(MessageOf([&] { Converted(Encryption, Six, true); }),
            "Encrypted Database requires a Key");
  // A stream that stays in clear needs no key.
  EXPECT_EQ(Converted(Encryption, StreamOf(PlainClass, "a"), true), StreamOf(PlainClass, "a"));
}

TEST(TDbEncryption, AClassIsBarredOnceUntilTheListIsCleared) {
  TDbEncryption Encryption;
  EXPECT_FALSE(Encryption.IsBarred(BarredClass));
  EXPECT_TRUE(Encryption.Bar(BarredClass));
  EXPECT_FALSE(Encryption.Bar(BarredClass));
  EXPECT_TRUE(Encryption.IsBarred(BarredClass));
  EXPECT_FALSE(Encryption.IsBarred(PlainClass));
  Encryption.ClearBarred();
  EXPECT_FALSE(Encryption.IsBarred(BarredClass));
}

TEST(TDbEncryption, TheFlagFollowsTheDataFilesMagicUnlessASwapRuns) {
  PlatformTesting::TTempDir Dir;
  const std::string Name = Dir.File("db.VDB");
  const std::string Plain = B({0x34, 0x7D, 0x26, 0x01});
  const std::string Scrambled = B({0x2F, 0xD4, 0xE1, 0x5F});
  // Head is the file's content, Before the flag set beforehand, After the flag expected. The
  // unknown magic runs with both flags, since one alone could not tell an unchanged flag from a
  // fixed result.
  const struct {
    std::string Head;
    bool Before;
    bool After;
  } Cases[] = {
      {Plain + "rest", true, false},
      {Scrambled + "rest", false, true},
      {"XXXXrest", true, true},
      {"XXXXrest", false, false},
      {Scrambled.substr(0, 3), false, false},  // too short to hold a magic
  };
  for (const auto& Case : Cases) {
    WriteFileBytes(Name, Case.Head);
    Platform::TFileStream File(Platform::Utf8ToUnicode(Name), Platform::fmOpenReadWrite);
    TDbEncryption Encryption;
    Encryption.SetEncrypted(Case.Before);
    EXPECT_EQ(Encryption.RefreshFromMagic(&File), Case.After) << Case.Head;
    EXPECT_EQ(Encryption.Encrypted(), Case.After) << Case.Head;
  }
  // The last case left a file of 3 bytes. With a whole encrypted magic and a flag that starts
  // false, a false result below can only mean that the magic was not followed.
  WriteFileBytes(Name, Scrambled);
  Platform::TFileStream File(Platform::Utf8ToUnicode(Name), Platform::fmOpenReadWrite);
  TDbEncryption Encryption;
  EXPECT_FALSE(Encryption.RefreshFromMagic(nullptr));
  Encryption.SetSwapRunning(true);
  EXPECT_FALSE(Encryption.RefreshFromMagic(&File));
  Encryption.SetSwapRunning(false);
  EXPECT_TRUE(Encryption.RefreshFromMagic(&File));
}

TEST(TDbEncryption, TheMagicIsWrittenOverTheDataFilesFirstFourBytes) {
  PlatformTesting::TTempDir Dir;
  const std::string Name = Dir.File("db.VDB");
  WriteFileBytes(Name, B({0x34, 0x7D, 0x26, 0x01}) + "rest");
  {
    // The inner block closes the stream before the file is read back.
    Platform::TFileStream File(Platform::Utf8ToUnicode(Name), Platform::fmOpenReadWrite);
    TDbEncryption::WriteMagic(File, true);
  }
  // The bytes after the magic must neither move nor be cut off.
  EXPECT_EQ(ReadFileBytes(Name), B({0x2F, 0xD4, 0xE1, 0x5F}) + "rest");
  {
    Platform::TFileStream File(Platform::Utf8ToUnicode(Name), Platform::fmOpenReadWrite);
    TDbEncryption::WriteMagic(File, false);
  }
  EXPECT_EQ(ReadFileBytes(Name), B({0x34, 0x7D, 0x26, 0x01}) + "rest");
}

}  // namespace
}  // namespace Sharevault
