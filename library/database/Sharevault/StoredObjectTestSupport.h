#pragma once
// Stored business classes and a fixture for the tests of stored objects: a database with the
// classes registered, opened in the scratch folder, and helpers that look at its files.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/StreamIO.h"
#include "Platform/Clock.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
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

}  // namespace SharevaultTesting
