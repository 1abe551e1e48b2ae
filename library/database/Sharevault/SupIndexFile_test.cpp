// The index file: its bytes, what loads and what fails, the 60000 limit, the key cut, the
// duplicate check and when a list counts as current.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/FileServices.h"
#include "Platform/FileStamp.h"
#include "Platform/PlatformText.h"
#include "Platform/TFileStream.h"
#include "Sharevault/SupIndexTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::WriteFileBytes;
using SharevaultTesting::B;
using SharevaultTesting::Entries;
using SharevaultTesting::IndexImage;
using SharevaultTesting::MessageOf;

class SupIndexFile : public SharevaultTesting::SupIndexTest {
 protected:
  std::string Log() const { return ReadFileBytes(Base() + ".log"); }
  static int Occurrences(const std::string& Text, const std::string& Part) {
    int N = 0;
    for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) {
      ++N;
    }
    return N;
  }
};

TEST_F(SupIndexFile, AnIndexOfADatabaseLivesBesideItsPrimeIndex) {
  auto Db = OpenKeyed(DbCreate);
  TKVSupIndexRef* Index = Db->SupIndex(idx0);
  ASSERT_NE(Index, nullptr);
  EXPECT_EQ(SharevaultTesting::S(Index->SupFileName()), IndexFile('0'));
  EXPECT_EQ(SharevaultTesting::S(Db->SupIndex(idxB)->SupFileName()), IndexFile('B'));
  EXPECT_EQ(SharevaultTesting::S(Index->IndexExtention()), ".VX0");
  EXPECT_EQ(Db->SupIndex(idx1), nullptr);
  EXPECT_EQ(Db->SecondaryIndexStringList(idxZ, true), nullptr);
  EXPECT_EQ(Db->IndexLastChange(idxZ), 0);

  // Free-standing indexes: a named one takes the slot's extension, a nameless one has no
  // file at all and reads as empty.
  TKVSupIndexRef Named(idx3, AnsiString(Base("other").c_str()) + ".VIX");
  EXPECT_EQ(SharevaultTesting::S(Named.SupFileName()), Base("other") + ".VX3");
  TKVSupIndexRef Nameless(nullptr, idxZ, nullptr);
  EXPECT_EQ(SharevaultTesting::S(Nameless.SupFileName()), ".VXZ");
  EXPECT_TRUE(Nameless.LoadFromFile(nullptr));
  EXPECT_EQ(Nameless.CurrentList()->GetCount(), 0);
  EXPECT_EQ(Nameless.LastFileDate(), -1);
  EXPECT_FALSE(Nameless.SaveToFile(nullptr));
}

TEST_F(SupIndexFile, ListsAreWrittenByteForByteAndLongKeysAreCut) {
  auto Db = OpenKeyed(DbCreate);
  TKVSupIndexRef* Index = Db->SupIndex(idx0);
  // A missing file is an empty list, and an empty list is written as markers and count 0.
  EXPECT_EQ(Db->SecondaryIndexStringList(idx0, true)->GetCount(), 0);
  EXPECT_EQ(Index->LastFileDate(), -1);
  ASSERT_TRUE(Index->SaveToFile(nullptr));
  EXPECT_EQ(IndexBytes(), B({0x69, 0x2B, 0x00, 0x00, 0x6A, 0x2B}));
  EXPECT_GT(Index->LastFileDate(), 0);

  const std::string Key255(255, 'a');
  const std::string Key256(256, 'b');
  Index->ChangeList(
      [&](TKVSupIndexKeyList& L) { L.AddKey(AnsiString(Key256.c_str()), 0x01020304); });
  Index->ChangeList([&](TKVSupIndexKeyList& L) { L.AddKey(AnsiString(Key255.c_str()), 7); });
  Index->ChangeList([&](TKVSupIndexKeyList& L) { L.AddKey("k", -2); });
  ASSERT_TRUE(Index->SaveToFile(nullptr));
  EXPECT_EQ(IndexBytes(), B({0x69, 0x2B, 0x03, 0x00}) + B({0xFF}) + Key255 + B({7, 0, 0, 0}) +
                              B({0xFA}) + std::string(250, 'b') + B({4, 3, 2, 1}) + B({1}) + "k" +
                              B({0xFE, 0xFF, 0xFF, 0xFF}) + B({0x6A, 0x2B}));

  Index->DropIndexData();
  EXPECT_EQ(Index->LastFileDate(), 0);
  EXPECT_FALSE(Index->ListLoaded());
  EXPECT_EQ(Entries(*Index->IndexList()),
            (std::vector<std::pair<std::string, std::int32_t>>{
                {Key255, 7}, {std::string(250, 'b'), 0x01020304}, {"k", -2}}));
}

TEST_F(SupIndexFile, DamagedFilesFailWithTheirMarkerAndAreNeverWrittenBack) {
  auto Db = OpenKeyed(DbCreate);
  TKVSupIndexRef* Index = Db->SupIndex(idx0);
  const std::string Name = IndexFile('0');
  const std::string Good = IndexImage({{"a", 5}, {"b", 7}});
  struct TCase {
    std::string Image;
    std::string Message;
  };
  const std::vector<TCase> Cases = {
      {"", "Bad Index File <" + Name + "> Start Reg No= 0"},
      {B({0x01, 0x02, 0x00, 0x00, 0x6A, 0x2B}), "Bad Index File <" + Name + "> Start Reg No= 513"},
      {Good.substr(0, Good.size() - 2) + B({0x6A, 0x2C}),
       "Bad Index File <" + Name + ">  End Reg No= 11370"},
      {Good.substr(0, Good.size() - 2), "Bad Index File <" + Name + ">  End Reg No= 0"},
      {Good.substr(0, 9), "Bad Index File <" + Name + ">  End Reg No= 0"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Message);
    WriteFileBytes(Name, Case.Image);
    EXPECT_EQ(MessageOf([&] { Index->LoadFromFile(nullptr); }), Case.Message);
    // What was read stays in the list, but such a list is never written over the file, and
    // the next load reads the file again.
    EXPECT_FALSE(Index->SaveToFile(nullptr));
    EXPECT_EQ(ReadFileBytes(Name), Case.Image);
    EXPECT_EQ(Index->LastFileDate(), 0);
    SharevaultTesting::TKeyedObj* Obj = SharevaultTesting::SupIndexTest::NewKeyed(*Db, "c");
    EXPECT_FALSE(Index->UpdateIndex(Obj));
    EXPECT_EQ(ReadFileBytes(Name), Case.Image);
    EXPECT_NE(Log().find("UpdateIndex::.VX0::" + Case.Message), std::string::npos);
    EXPECT_EQ(MessageOf([&] { Db->SecondaryIndexStringList(idx0, false); }), Case.Message);
  }
  // Once the file is sound again, it loads.
  WriteFileBytes(Name, Good);
  EXPECT_EQ(Entries(*Db->SecondaryIndexStringList(idx0, false)),
            (std::vector<std::pair<std::string, std::int32_t>>{{"a", 5}, {"b", 7}}));
  EXPECT_TRUE(Index->SaveToFile(nullptr));
}

TEST_F(SupIndexFile, TheCountIsUnsignedOnReadingAndCappedAt60000OnWriting) {
  auto Db = OpenKeyed(DbCreate);
  std::vector<std::pair<std::string, std::int32_t>> Many;
  for (int I = 0; I < 65535; ++I) {
    char Key[8];
    std::snprintf(Key, sizeof Key, "k%05d", I);
    Many.emplace_back(Key, I + 1);
  }
  WriteFileBytes(IndexFile('B'), IndexImage(Many));
  const TKVSupIndexKeyListSnapshot List = Db->SecondaryIndexStringList(idxB, true);
  ASSERT_EQ(List->GetCount(), 65535);
  EXPECT_EQ(SharevaultTesting::S(List->Key(65534)), "k65534");
  EXPECT_EQ(List->ObjectNo(65534), 65535);

  Many.resize(60001);
  const std::string Image = IndexImage(Many);
  WriteFileBytes(IndexFile('B'), Image);
  TKVSupIndexRef* Index = Db->SupIndex(idxB);
  ASSERT_EQ(Db->SecondaryIndexStringList(idxB, true)->GetCount(), 60001);
  try {
    Index->SaveToFile(nullptr);
    ADD_FAILURE() << "nothing raised";
  } catch (const Keepsake::EInvalidPersistentFileAction&) {
    ADD_FAILURE() << "the limit is a plain exception";
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), "Index Exceeds 60000 :: Idx11");
  }
  EXPECT_EQ(ReadFileBytes(IndexFile('B')), Image);

  Index->ChangeList([&](TKVSupIndexKeyList& L) { L.Delete(0); });
  ASSERT_TRUE(Index->SaveToFile(nullptr));
  EXPECT_EQ(ReadFileBytes(IndexFile('B')).substr(0, 4), B({0x69, 0x2B, 0x60, 0xEA}));
}

TEST_F(SupIndexFile, ASaveThroughAnOpenHandleLeavesTheOldTailBehindTheEndMarker) {
  auto Db = OpenKeyed(DbCreate);
  const std::string Old = IndexImage({{"a", 5}, {"b", 7}});
  WriteFileBytes(IndexFile(), Old);
  TKVSupIndexRef* Index = Db->SupIndex(idx0);
  {
    Platform::TFileStream Held(Platform::Utf8ToUnicode(IndexFile()),
                               Platform::fmOpenReadWrite | Platform::fmShareExclusive);
    ASSERT_TRUE(Index->LoadFromFile(&Held));
    Index->ChangeList([&](TKVSupIndexKeyList& L) { L.Delete(0); });
    const std::int32_t DateBefore = Index->LastFileDate();
    ASSERT_TRUE(Index->SaveToFile(&Held));
    EXPECT_EQ(Index->LastFileDate(), DateBefore);
  }
  const std::string New = IndexImage({{"b", 7}});
  EXPECT_EQ(IndexBytes(), New + Old.substr(New.size()));
  Index->DropIndexData();
  EXPECT_EQ(Entries(*Index->IndexList()),
            (std::vector<std::pair<std::string, std::int32_t>>{{"b", 7}}));
}

TEST_F(SupIndexFile, AnObjectKeepsItsFirstEntryAndEachLaterOneIsLogged) {
  auto Db = OpenKeyed(DbCreate);
  WriteFileBytes(IndexFile(), IndexImage({{"x", 4}, {"y", 4}, {"z", 4}, {"n1", 0}, {"n2", 0}}));
  EXPECT_EQ(Entries(*Db->SecondaryIndexStringList(idx0, true)),
            (std::vector<std::pair<std::string, std::int32_t>>{{"n1", 0}, {"n2", 0}, {"x", 4}}));
  const std::string AfterFirst = Log();
  EXPECT_EQ(Occurrences(AfterFirst, "ConfirmUniqueList Duplicate Entry ::"), 2);
  EXPECT_EQ(Occurrences(AfterFirst, "ConfirmUniqueList Duplicate Entry ::.VX0::x::y::Index=4"), 1);
  EXPECT_EQ(Occurrences(AfterFirst, "ConfirmUniqueList Duplicate Entry ::.VX0::x::z::Index=4"), 1);

  // Lines come in the order a scan from the top meets them: all of one object's later
  // entries, then the next object's.
  WriteFileBytes(IndexFile(), IndexImage({{"a", 1}, {"b", 2}, {"c", 1}, {"d", 2}, {"e", 1}}));
  EXPECT_EQ(Entries(*Db->SecondaryIndexStringList(idx0, true)),
            (std::vector<std::pair<std::string, std::int32_t>>{{"a", 1}, {"b", 2}}));
  const std::string Lines = Log().substr(AfterFirst.size());
  const std::size_t C = Lines.find("::a::c::Index=1");
  const std::size_t E = Lines.find("::a::e::Index=1");
  const std::size_t D = Lines.find("::b::d::Index=2");
  ASSERT_NE(D, std::string::npos);
  EXPECT_LT(C, E);
  EXPECT_LT(E, D);
}

TEST_F(SupIndexFile, AListIsCurrentExactlyWhileItsFilesStampIsUnchanged) {
  auto A = OpenKeyed(DbCreate);
  auto Other = OpenKeyed(DbOpenReadWrite);
  SharevaultTesting::TKeyedObj* Obj = NewKeyed(*A, "Smith");
  ASSERT_TRUE(A->SupIndex(idx0)->UpdateIndex(Obj));
  // A file written an hour ago: its stamp tells a change made from now on.
  const Platform::UnicodeString Name = Platform::Utf8ToUnicode(IndexFile());
  ASSERT_TRUE(Platform::FileSetDate(Name, Platform::FileAge(Name) - 3600));

  const TKVSupIndexKeyListSnapshot Seen = Other->SecondaryIndexStringList(idx0, true);
  ASSERT_EQ(Entries(*Seen),
            (std::vector<std::pair<std::string, std::int32_t>>{{"Smith", No(Obj)}}));
  // An unchanged file read under a settled stamp is not read again: what memory holds stays.
  Other->SupIndex(idx0)->ChangeList(
      [](TKVSupIndexKeyList& List) { List.AddKey("only in memory", 99); });
  EXPECT_EQ(Other->SecondaryIndexStringList(idx0, true)->GetCount(), 2);

  // Rewrites of the same size, one right after the other, far inside one tick of the file
  // clock: each is seen.
  for (const char* Key : {"Smyth", "Smath", "Smoth"}) {
    Obj->Key = Key;
    ASSERT_TRUE(A->SupIndex(idx0)->UpdateIndex(Obj));
    EXPECT_EQ(Entries(*Other->SecondaryIndexStringList(idx0, true)),
              (std::vector<std::pair<std::string, std::int32_t>>{{Key, No(Obj)}}));
  }
  // Without asking for an update, the list in memory is what it was.
  Obj->Key = "Smeth";
  ASSERT_TRUE(A->SupIndex(idx0)->UpdateIndex(Obj));
  EXPECT_EQ(SharevaultTesting::S(Other->SecondaryIndexStringList(idx0, false)->Key(0)), "Smoth");
  // A file put in the place of the old one is another file, whatever its size and time.
  const std::string Image = IndexBytes();
  const std::string Replaced = IndexImage({{"Smuth", No(Obj)}});
  ASSERT_EQ(Replaced.size(), Image.size());
  WriteFileBytes(IndexFile() + ".new", Replaced);
  ASSERT_TRUE(Platform::DeleteFile(Platform::Utf8ToUnicode(IndexFile())));
  ASSERT_TRUE(Platform::RenameFile(Platform::Utf8ToUnicode(IndexFile() + ".new"),
                                   Platform::Utf8ToUnicode(IndexFile())));
  EXPECT_EQ(SharevaultTesting::S(Other->SecondaryIndexStringList(idx0, true)->Key(0)), "Smuth");
}

TEST_F(SupIndexFile, OnAnEncryptedDatabaseOnlyKeysOfIndexesThatAreNotRawAreScrambled) {
  auto Db = OpenKeyed(DbCreate);
  Db->SetEncryptionKey("index key text");
  Db->SetEncrypted(true);
  SharevaultTesting::TKeyedObj* Obj = NewKeyed(*Db, "Plain Key");
  Db->UpdateIndexFiles(Obj);
  // The raw index keeps the key's bytes; the other stores them scrambled, the same length.
  EXPECT_EQ(ReadFileBytes(IndexFile('B')), IndexImage({{"Plain Key", No(Obj)}}));
  const std::string Stored = IndexBytes();
  ASSERT_EQ(Stored.size(), IndexImage({{"Plain Key", No(Obj)}}).size());
  const std::string StoredKey = Stored.substr(5, 9);
  EXPECT_NE(StoredKey, "Plain Key");
  Db->ForceSecondaryIndexReload();
  EXPECT_EQ(Entries(*Db->SecondaryIndexStringList(idx0, true)),
            (std::vector<std::pair<std::string, std::int32_t>>{{"Plain Key", No(Obj)}}));

  // A database object without the key passes keys on in their stored form, and writes them
  // back so.
  auto Keyless = OpenKeyed(DbOpenReadWrite);
  EXPECT_EQ(Entries(*Keyless->SecondaryIndexStringList(idx0, true)),
            (std::vector<std::pair<std::string, std::int32_t>>{{StoredKey, No(Obj)}}));
  ASSERT_TRUE(Keyless->SupIndex(idx0)->SaveToFile(nullptr));
  EXPECT_EQ(IndexBytes(), Stored);
}

}  // namespace
}  // namespace Sharevault
