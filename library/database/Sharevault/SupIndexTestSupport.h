#pragma once
// The supplementary-index tests' helpers: a stored class with a key, a database that declares
// indexes over it, the byte images of index files, and fixtures with and without a held clock.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Keepsake/ClassRegister.h"
#include "Platform/Exception.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace SharevaultTesting {

// A stored object whose index key is its Key field; Raise makes the key function raise.
class TKeyedObj : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TKeyedObj, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TKeyedObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, Key);
  }
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    Key = ReadStrmString(S);
    // An object stored under such a key cannot be read back.
    if (Key.View().starts_with("unreadable")) throw Platform::Exception("unreadable object");
  }
  AnsiString Key;
  bool Raise = false;
};

inline AnsiString KeyOf(Sharevault::TKVMultiUserDbBaseObj* Obj) {
  auto* Keyed = dynamic_cast<TKeyedObj*>(Obj);
  if (Keyed == nullptr) return {};
  if (Keyed->Raise) throw Platform::Exception("key function failed");
  return Keyed->Key;
}

// A database that declares slot idx0 (and idxB, raw) over TKeyedObj's key. Hook, when set,
// runs inside the key function of idx0 (a key function that saves objects itself).
class TKeyedDb : public TKVMultiUserDBObjectFile {
 public:
  void LoadIndexs() override {
    AddIndex(
        [this](Sharevault::TKVMultiUserDbBaseObj* Obj) {
          ++KeyCalls;
          if (Hook) Hook(Obj);
          return KeyOf(Obj);
        },
        Sharevault::idx0, false);
    if (SecondIndex) AddIndex(KeyOf, Sharevault::idxB, true);
  }
  int KeyCalls = 0;
  bool SecondIndex = true;
  std::function<void(Sharevault::TKVMultiUserDbBaseObj*)> Hook;
};

// The image of an index file holding these (key, object number) entries, in this order.
inline std::string IndexImage(const std::vector<std::pair<std::string, std::int32_t>>& Entries) {
  std::string Out = B({0x69, 0x2B});
  Out.push_back(static_cast<char>(Entries.size() & 0xFF));
  Out.push_back(static_cast<char>((Entries.size() >> 8) & 0xFF));
  for (const auto& [Key, No] : Entries) {
    Out.push_back(static_cast<char>(Key.size()));
    Out += Key;
    for (int I = 0; I < 4; ++I)
      Out.push_back(static_cast<char>(static_cast<std::uint32_t>(No) >> (8 * I)));
  }
  return Out + B({0x6A, 0x2B});
}

// The (key, object number) entries of a key list, in list order.
inline std::vector<std::pair<std::string, std::int32_t>> Entries(
    const Sharevault::TKVSupIndexKeyList& List) {
  std::vector<std::pair<std::string, std::int32_t>> Out;
  for (int I = 0; I < List.GetCount(); ++I) Out.emplace_back(S(List.Key(I)), List.ObjectNo(I));
  return Out;
}

class SupIndexTest : public SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    Keepsake::RegPersistentClasses({TKeyedObj::ClassRef()});
  }

  std::unique_ptr<TKeyedDb> OpenKeyed(std::uint16_t Mode, const std::string& Name = "db") const {
    auto Db = std::make_unique<TKeyedDb>();
    Db->Open(AnsiString(Base(Name).c_str()), Mode);
    return Db;
  }
  std::string IndexFile(char Slot = '0', const std::string& Name = "db") const {
    return Base(Name) + ".VX" + Slot;
  }
  std::string IndexBytes(char Slot = '0') const {
    return PlatformTesting::ReadFileBytes(IndexFile(Slot));
  }
  // A keyed object of Db with a new object number (its record stays empty until saved),
  // held by its index object, which Db owns.
  static TKeyedObj* NewKeyed(TKVMultiUserDBObjectFile& Db, const std::string& Key) {
    auto Owned = std::make_unique<TKeyedObj>(nullptr, nullptr);
    TKeyedObj* Obj = Owned.get();
    Obj->Key = AnsiString(Key.c_str());
    Db.AllocateNewIndex(Obj);
    Obj->IndexObj()->SetObject(std::move(Owned));
    return Obj;
  }
  // Stores a new keyed object (the database takes it over) and answers it.
  static TKeyedObj* SaveKeyed(TKVMultiUserDBObjectFile& Db, const std::string& Key) {
    auto* Obj = new TKeyedObj(nullptr, nullptr);
    Obj->Key = AnsiString(Key.c_str());
    EXPECT_TRUE(Db.WriteIndexedObject(Obj));
    return Obj;
  }
  static std::int32_t No(TKeyedObj* Obj) { return Obj->IndexObj()->index(); }
  // The entries of the index file of Slot ('0'..'9', 'A'..'Z'), as a reader of the file alone
  // finds them.
  std::vector<std::pair<std::string, std::int32_t>> OnDisk(char Slot = '0',
                                                           const std::string& Name = "db") const {
    Sharevault::TKVSupIndexRef Reader(
        static_cast<Sharevault::TIndexRef>(Slot <= '9' ? Slot - '0' : Slot - 'A' + 10),
        AnsiString(Base(Name).c_str()));
    return Entries(*Reader.IndexList());
  }
  std::string Log() const { return PlatformTesting::ReadFileBytes(Base() + ".log"); }
};

// The same with the engine's clock held (see HeldClockTest).
class SupIndexClockTest : public HeldClockTest<SupIndexTest> {};

}  // namespace SharevaultTesting
