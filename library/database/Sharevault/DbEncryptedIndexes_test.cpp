// Supplementary-index keys across an encryption switch: non-raw keys stored scrambled, raw
// ones in clear, and both read back as written.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Keepsake/ClassRegister.h"
#include "Platform/Clock.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/StoredScrambler.h"
#include "Sharevault/SupIndexTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using SharevaultTesting::IndexImage;
using SharevaultTesting::S;
using SharevaultTesting::TKeyedDb;
using SharevaultTesting::TKeyedObj;

// Fixture whose databases share one base path and one key, so a second one opened in a test sees
// the first one's files and can read its scrambled keys.
class EncryptedIndexTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    Keepsake::RegPersistentClasses({TKeyedObj::ClassRef()});
  }
  std::unique_ptr<TKeyedDb> OpenKeyedDb(std::uint16_t Mode) const {
    auto Db = std::make_unique<TKeyedDb>();
    Db->Open(AnsiString(Base().c_str()), Mode);
    // Setting the key converts nothing: the index stays in clear until ForceEncrypt, which raises
    // if the key is empty.
    Db->SetEncryptionKey("index key");
    return Db;
  }
  static std::int32_t AddKeyed(TKVMultiUserDBObjectFile& Db, const char* Key) {
    auto* Obj = new TKeyedObj(nullptr, nullptr);
    Obj->Key = Key;
    EXPECT_TRUE(Db.WriteIndexedObject(Obj));
    return Obj->index();
  }
  // Takes its argument by value and scrambles that copy in place, so the length stays the same.
  // The key must match OpenKeyedDb's, or the expected images would differ.
  static std::string Scrambled(std::string Key) {
    ScrambleBlock(Key.data(), static_cast<std::int64_t>(Key.size()), true, AnsiString("index key"));
    return Key;
  }
};

TEST_F(EncryptedIndexTest, NonRawKeysAreStoredScrambledAndRawOnesInClear) {
  auto Db = OpenKeyedDb(DbCreate);
  const std::int32_t A = AddKeyed(*Db, "Alpha");
  const std::int32_t B = AddKeyed(*Db, "Bravo");
  const std::string Plain = IndexImage({{"Alpha", A}, {"Bravo", B}});
  ASSERT_EQ(ReadFileBytes(Base() + ".VX0"), Plain);

  // Answers True only if the database was in clear. The swap has each index file rewritten whole
  // from the list in memory, so whole file images can be compared.
  ASSERT_TRUE(Db->ForceEncrypt());
  EXPECT_EQ(ReadFileBytes(Base() + ".VX0"),
            IndexImage({{Scrambled("Alpha"), A}, {Scrambled("Bravo"), B}}));
  EXPECT_EQ(ReadFileBytes(Base() + ".VXB"), Plain);
  std::int32_t C = 0;
  {
    // Opened after the switch while Db stays open; it learns the new state from the data file's
    // magic.
    auto Other = OpenKeyedDb(DbOpenReadWrite);
    const TKVSupIndexKeyListSnapshot Keys = Other->SecondaryIndexStringList(idx0, true);
    ASSERT_EQ(Keys->GetCount(), 2);
    EXPECT_EQ(S(Keys->Key(0)), "Alpha");
    EXPECT_EQ(S(Keys->Key(1)), "Bravo");
    // A key saved now goes in scrambled as well.
    C = AddKeyed(*Other, "Charlie");
    EXPECT_EQ(
        ReadFileBytes(Base() + ".VX0"),
        IndexImage({{Scrambled("Alpha"), A}, {Scrambled("Bravo"), B}, {Scrambled("Charlie"), C}}));
  }
  Platform::SetClock([] { return Platform::EncodeDate(2030, 1, 1); });  // a new snapshot name
  // Charlie was added through Other, so the rewrite from Db's own list must include a key that Db
  // never wrote.
  ASSERT_TRUE(Db->ForceDecrypt());
  Platform::SetClock(nullptr);
  EXPECT_EQ(ReadFileBytes(Base() + ".VX0"),
            IndexImage({{"Alpha", A}, {"Bravo", B}, {"Charlie", C}}));
}

}  // namespace
}  // namespace Sharevault
