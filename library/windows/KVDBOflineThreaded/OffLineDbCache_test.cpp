// The offline cache: its stored form byte for byte, its file in the user's data folder for the
// user alone, and the lists it keeps per remote database.

#include "KVDBOflineThreaded/OffLineDbCache.h"

#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "KVDBOflineThreaded/KVDBOflineThreadedTestSupport.h"
#include "KVDBOflineThreaded/TOffLineSupport.h"
#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"

namespace {

using Bytewell::AnsiString;
using KVDBOflineThreaded::OffLineCacheFileName;
using KVDBOflineThreaded::TOfflineDb;
using KVDBOflineThreaded::TOffLineDbCache;
using KVDBOflineThreadedTesting::TestDataVersion;

// Gives the low byte first: 11122 is 0x2B72 and becomes 72 2B.
std::string Word(unsigned V) { return {static_cast<char>(V & 0xFF), static_cast<char>(V >> 8)}; }

// Stores into memory and copies exactly Size() bytes, so zero bytes inside the form are kept.
std::string StoredBytes(TOffLineDbCache& Cache) {
  Platform::TMemoryStream S;
  Cache.Store(S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

// Keeps only the nine permission bits. A file that cannot be read gives 0, which fails any
// comparison with 0600 or 0700.
unsigned ModeOf(const std::string& Path) {
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) != 0) return 0;
  return Info.st_mode & 0777;
}

// Each test gets its own scratch folder and has the user's data folder pointed into it, so no
// cache file carries over from one test to the next. Dir is a member, so it outlasts the StopUnits
// call in TearDown.
class OffLineCache : public ::testing::Test {
 protected:
  void SetUp() override { KVDBOflineThreadedTesting::StartUnits(Dir.File("data")); }
  void TearDown() override { KVDBOflineThreadedTesting::StopUnits(); }

  PlatformTesting::TTempDir Dir;
};

// Fills the first and last text and two flags, so that a shifted, missing or extra entry changes
// the bytes. The expected form is built by hand and compared whole.
TEST_F(OffLineCache, StoredFormIsTheBasePartThenThirtySixTextsThenThirtySixFlags) {
  TOffLineDbCache Cache(nullptr, nullptr);
  Cache.FArrayOfIndexes[0] = "\x02.VX0N";
  Cache.FArrayOfIndexes[35] = "Z";
  Cache.FArrayOfEncrpt[1] = true;
  Cache.FArrayOfEncrpt[35] = true;

  std::string Expected = Word(TestDataVersion) + Word(11122) + Word(36);
  // The text is six bytes: the byte 2, then ".VX0N".
  Expected += Word(6) + std::string("\x02.VX0N");
  // Slots 1 to 34 are empty, and each is just a length of 0.
  for (int I = 1; I < 35; ++I) Expected += Word(0);
  Expected += Word(1) + "Z" + Word(11112);
  Expected += Word(11122) + Word(36);
  for (int I = 0; I < 36; ++I) Expected += (I == 1 || I == 35) ? '\x01' : '\x00';
  Expected += Word(11112);
  EXPECT_EQ(StoredBytes(Cache), Expected);

  // A text past 6400 bytes turns the text array into string records (Word 11120, Int32 length).
  TOffLineDbCache Long(nullptr, nullptr);
  // Only slot 2 is long, yet the checks below look at slot 0: one long text changes the form of
  // every entry.
  Long.FArrayOfIndexes[2] = AnsiString(std::string(7000, 'k'));
  const std::string Bytes = StoredBytes(Long);
  // Offset 2 skips the data version; the next four bytes are the marker and the count.
  EXPECT_EQ(Bytes.substr(2, 4), Word(11124) + Word(36));
  // The record of the empty slot 0: its marker, then a length of zero in four bytes.
  EXPECT_EQ(Bytes.substr(6, 6), Word(11120) + std::string("\0\0\0\0", 4));

  for (TOffLineDbCache* Source : {&Cache, &Long}) {
    Platform::TMemoryStream S;
    Source->Store(S);
    // Storing leaves the position at the end, so the stream is rewound before it is read.
    S.SetPosition(0);
    TOffLineDbCache Back(nullptr, nullptr);
    Back.Load(S);
    EXPECT_EQ(Back.FArrayOfIndexes, Source->FArrayOfIndexes);
    EXPECT_EQ(Back.FArrayOfEncrpt, Source->FArrayOfEncrpt);
  }
}

TEST_F(OffLineCache, LoadTakesThirtySixEntriesWhateverTheArraysHold) {
  // Two texts and one flag: the rest empty and False. Forty of each: the first 36.
  for (const int Count : {2, 40}) {
    std::string Bytes = Word(TestDataVersion) + Word(11122) + Word(static_cast<unsigned>(Count));
    for (int I = 0; I < Count; ++I) Bytes += Word(1) + std::string(1, static_cast<char>('A' + I));
    // Half as many flags as texts are written: 1 for a count of 2, and 20 for a count of 40. Flag
    // 19 is therefore the last one stored in the second case and a filled-in False in the first.
    Bytes += Word(11112) + Word(11122) + Word(static_cast<unsigned>(Count / 2));
    for (int I = 0; I < Count / 2; ++I) Bytes += '\x01';
    Bytes += Word(11112);
    Platform::TMemoryStream S;
    S.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
    S.SetPosition(0);
    TOffLineDbCache Cache(nullptr, nullptr);
    Cache.Load(S);
    EXPECT_EQ(Cache.FArrayOfIndexes[1], AnsiString("B")) << Count;
    EXPECT_EQ(Cache.FArrayOfIndexes[35], Count == 40 ? AnsiString("d") : AnsiString()) << Count;
    EXPECT_TRUE(Cache.FArrayOfEncrpt[0]) << Count;
    EXPECT_EQ(Cache.FArrayOfEncrpt[19], Count == 40) << Count;
  }
}

TEST_F(OffLineCache, FileLiesInTheUsersDataFolderForTheUserAlone) {
  const std::string Name = Platform::UnicodeToUtf8(OffLineCacheFileName());
  EXPECT_EQ(Name, KVDBOflineThreadedTesting::CacheFileIn(Dir.File("data")));
  EXPECT_EQ(ModeOf(Dir.File("data") + "/Velmor Solutions/DbCach"), 0700u);
  // Made empty, in the canonical spelling, its files for the user alone.
  for (const char* Ext : {".VDB", ".VIX", ".VIL"})
    EXPECT_EQ(ModeOf(Dir.File("data") + "/Velmor Solutions/DbCach/OffLineCache" + Ext), 0600u)
        << Ext;

  // Never opened: the cache only keeps and compares its address.
  Sharevault::TKVMultiUserDBObjectFile Remote;
  {
    TOfflineDb Db;
    Db.Create(AnsiString(Name), Sharevault::DbOpenReadWrite, AnsiString("OfflineCacheKey-v1"));
    Db.StoreIndexList(&Remote, AnsiString("C:\\Data\\Clients.VDB::10.0.0.1"), 3, AnsiString("L3"),
                      true);
  }
  // The file of index 1 is checked only after a list has been stored, which shows that storing
  // sets the permissions again.
  EXPECT_EQ(ModeOf(Dir.File("data") + "/Velmor Solutions/DbCach/OffLineCache.VX1"), 0600u);
  // The key is a setting of each offline support, its default the process's.
  EXPECT_EQ(KVDBOflineThreaded::DefaultOfflineCacheKey(), AnsiString("OfflineCacheKey-v1"));
  KVDBOflineThreaded::SetDefaultOfflineCacheKey(AnsiString("AnotherCacheKey-v2"));
  // Made after the default was changed and given no key of its own, so it reports the new default.
  KVDBOflineThreaded::TOffLineSupport Support(nullptr);
  EXPECT_EQ(Support.OfflineCacheKey(), AnsiString("AnotherCacheKey-v2"));
}

TEST_F(OffLineCache, KeepsOneObjectPerRemoteDatabaseBoundToOneDatabaseObject) {
  const AnsiString Name(Platform::UnicodeToUtf8(OffLineCacheFileName()));
  // The two keys differ only in the server part, so the same file name on two servers must lead to
  // two objects.
  const AnsiString KeyA("C:\\Data\\Clients.VDB::10.0.0.1");
  const AnsiString KeyB("C:\\Data\\Clients.VDB::10.0.0.2");
  // Declared before the cache databases, so they outlive the cache objects that point to them.
  Sharevault::TKVMultiUserDBObjectFile First, Second;
  {
    TOfflineDb Db;
    Db.Create(Name, Sharevault::DbOpenReadWrite, AnsiString("OfflineCacheKey-v1"));
    Db.StoreIndexList(&First, KeyA, 3, AnsiString("list three"), false);
    // The second store for KeyA finds the object made by the first and fills another slot of it.
    Db.StoreIndexList(&First, KeyA, 7, AnsiString("list seven"), true);
    Db.StoreIndexList(&Second, KeyB, 3, AnsiString("other server"), false);
    // The object of KeyA serves First in this process: another database object is refused.
    try {
      // KeyA is bound to First by now, so the store has to raise before it overwrites slot 3; the
      // table below still expects "list three" there.
      Db.StoreIndexList(&Second, KeyA, 3, AnsiString("x"), false);
      ADD_FAILURE() << "no failure";
    } catch (const Platform::Exception& E) {
      EXPECT_EQ(E.Message(), "Cache.FCurrentDb<>Adb::" + KeyA.ToStdString());
    }
  }
  // Another open finds the lists by key, unbound, and binds the object to its first user.
  TOfflineDb Db;
  Db.Create(Name, Sharevault::DbOpenReadWrite, AnsiString("OfflineCacheKey-v1"));
  AnsiString Text;
  // Starts as True so that the first case, which expects False, proves that the flag is written.
  bool Encrypted = true;
  // Covers two slots of one object, a slot never filled, the same slot under another server's key,
  // and a key with no object.
  const struct {
    const AnsiString& Key;
    int Slot;
    const char* Text;
    bool Encrypted;
  } Cases[] = {{KeyA, 3, "list three", false},
               {KeyA, 7, "list seven", true},
               {KeyA, 8, "", false},
               {KeyB, 3, "other server", false},
               {AnsiString("nobody::nowhere"), 3, "", false}};
  for (const auto& Case : Cases) {
    Db.CachedIndexList(Case.Key, Case.Slot, Text, Encrypted);
    EXPECT_EQ(Text, AnsiString(Case.Text)) << Case.Key.ToStdString() << Case.Slot;
    EXPECT_EQ(Encrypted, Case.Encrypted) << Case.Key.ToStdString() << Case.Slot;
  }
  // Accepted this time: the object was loaded anew and reading its lists did not bind it, so
  // Second becomes its database.
  Db.StoreIndexList(&Second, KeyA, 3, AnsiString("now Second's"), false);
  Db.CachedIndexList(KeyA, 3, Text, Encrypted);
  EXPECT_EQ(Text, AnsiString("now Second's"));
  // Slot 7 still holds its text, because a store replaces only the slot it names.
  Db.CachedIndexList(KeyA, 7, Text, Encrypted);
  EXPECT_EQ(Text, AnsiString("list seven"));
}

}  // namespace
