#pragma once
// Stored business classes and a fixture for the tests of stored objects: a database with the
// classes registered, opened in the scratch folder, and helpers that look at its files.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/StreamIO.h"
#include "Platform/Clock.h"
#include "Platform/FileServices.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TDbPersistentChildObj.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace SharevaultTesting {

// A stored business object with a name and a number. OnStore, when set, runs in the middle
// of Store: a test acts there between a save's check and its write.
class TTestRecord : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TTestRecord, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TTestRecord(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, Name);
    Keepsake::WriteInt32(S, Value);
    if (OnStore && !InDataRefreshOnly()) OnStore();
  }
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    Name = ReadStrmAnsiString(S);
    Value = Keepsake::ReadInt32(S);
  }
  void ResetBeforeReload() override { ++Reloads; }

  Bytewell::AnsiString Name;
  std::int32_t Value = 0;
  int Reloads = 0;
  std::function<void()> OnStore;
};

// Another stored class, which takes a TTestRecord's name over when it replaces one.
class TTestOtherRecord : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TTestOtherRecord, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TTestOtherRecord(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, Label);
  }
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    Label = ReadStrmAnsiString(S);
  }
  void ChangeDbClassReferenceSuplementaryFunction(Platform::TStream& S,
                                                  Sharevault::TKVMultiUserDbBaseObj*) override {
    TTestRecord Old(nullptr, nullptr);
    Old.Load(S);
    Label = "was " + Old.Name;
  }

  Bytewell::AnsiString Label;
};

// A class no test registers up front: a child process registers it to store an object whose
// class the parent does not know.
class TTestChildOnlyRecord : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TTestChildOnlyRecord, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TTestChildOnlyRecord(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
};

class StoredObjectTest : public SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    Keepsake::RegPersistentClasses({TTestRecord::ClassRef(), TTestOtherRecord::ClassRef(),
                                    Sharevault::TKVMultiUserDbBaseObj::ClassRef()});
    Platform::SetClock([this] { return FNow; });
    OpenDb(Sharevault::DbCreate).reset();
  }
  void TearDown() override {
    Platform::SetClock(nullptr);
    SharevaultTest::TearDown();
  }

  // The clock moves on by a second each time it is asked to, so that two saves differ.
  void Tick() { FNow += 1.0 / 86400; }

  // Stores a new TTestRecord and answers its number.
  static std::int32_t AddRecord(TKVMultiUserDBObjectFile& Db, const char* Name, int Value) {
    auto* Record = new TTestRecord(nullptr, nullptr);
    Record->Name = Name;
    Record->Value = Value;
    EXPECT_TRUE(Db.WriteIndexedObject(Record));
    return Record->index();
  }

  static TTestRecord* ReadRecord(TKVMultiUserDBObjectFile& Db, std::int32_t N) {
    return dynamic_cast<TTestRecord*>(Db.ReadFileObjectByIndex(N));
  }

  std::string FileBytes(const char* Ext) const {
    return PlatformTesting::ReadFileBytes(Base() + Ext);
  }
  Sharevault::RObjRef OnDisk(int N) const {
    const std::string Bytes = FileBytes(".VIX");
    return Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Bytes.data()) + 24 * N);
  }
  std::string LogText() const { return FileBytes(".log"); }

  Platform::TDateTime FNow = Platform::EncodeDate(2026, 12, 16) + 0.5;
};

// A file name in the form the platform's file services take.
inline Platform::UnicodeString PlatformFileName(const std::string& Name) {
  return Sharevault::ToPlatformName(AnsiString(Name.c_str()));
}

// The stored-object setting for tests that remove, damage and rebuild a database's files.
class DbFilesTest : public StoredObjectTest {
 protected:
  // Stores Count records named "r<i>" with the value i and closes the database; their numbers.
  std::vector<std::int32_t> MakeRecords(int Count) {
    std::vector<std::int32_t> Numbers;
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    for (int I = 0; I < Count; ++I) {
      Numbers.push_back(AddRecord(*Db, ("r" + std::to_string(I)).c_str(), I));
    }
    return Numbers;
  }
  std::string Path(const char* Ext) const { return Base() + Ext; }
  bool Exists(const char* Ext) const { return Platform::FileExists(PlatformFileName(Path(Ext))); }
  void Remove(const char* Ext) const { std::remove(Path(Ext).c_str()); }
  // Writes With over the file's bytes at Offset.
  void PatchBytes(const char* Ext, std::int64_t Offset, const std::string& With) const {
    std::string Bytes = FileBytes(Ext);
    Bytes.replace(static_cast<std::size_t>(Offset), With.size(), With);
    PlatformTesting::WriteFileBytes(Path(Ext), Bytes);
  }
  // The name of record N as Db reads it; "(none)" when N reads as no TTestRecord.
  std::string ReadName(TKVMultiUserDBObjectFile& Db, std::int32_t N) {
    TTestRecord* Record = ReadRecord(Db, N);
    return Record == nullptr ? std::string("(none)") : S(Record->Name);
  }
};

}  // namespace SharevaultTesting
