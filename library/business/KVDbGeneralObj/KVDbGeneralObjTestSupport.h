#pragma once
// Test support of the person and address unit: byte builders for hand-written stored forms, a
// city table that answers from a small map, classes that reach the fields a test sets
// directly, new persons and addresses stored, and a fixture with the unit started and a database in
// a scratch folder, with other processes working on the same database.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/CityTableLookup.h"
#include "KVDbGeneralObj/KVDbGeneralObjUnit.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "KvDbGeneralBaseObjs/KvDbGeneralBaseObjsTestSupport.h"
#include "Platform/Clock.h"
#include "Platform/TMemoryStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace KVDbGeneralObjTesting {

using Bytewell::AnsiString;
using KVDbGeneralObj::TKVDbAddressOnly;
using KVDbGeneralObj::TKVDbName;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;

// ---- Bytes of stored forms ----------------------------------------------------------------
inline std::string Word(int Value) {
  return {static_cast<char>(Value & 0xFF), static_cast<char>((Value >> 8) & 0xFF)};
}
inline std::string Int32(std::int32_t Value) {
  std::string Out;
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
  return Out;
}
inline std::string Byte(int Value) { return std::string(1, static_cast<char>(Value)); }
// The 8-bit string record: Word 11120, Int32 length, the bytes.
inline std::string Str(const std::string& Text) {
  return Word(11120) + Int32(static_cast<std::int32_t>(Text.size())) + Text;
}
// A list record of Int32 values: Word 11111, Word count, the values, Word 11112.
inline std::string IntList(const std::vector<std::int32_t>& Values) {
  std::string Out = Word(11111) + Word(static_cast<int>(Values.size()));
  for (std::int32_t V : Values) Out += Int32(V);
  return Out + Word(11112);
}

// The lines of a text array, for comparing.
inline std::vector<std::string> Lines(const Rowmill::TArrayOfAnsiStrings& Array) {
  std::vector<std::string> Out;
  for (const AnsiString& Line : Array) Out.push_back(Line.ToStdString());
  return Out;
}

// What Object's Store writes.
inline std::string Stored(Keepsake::TKVPersistFileObject& Object) {
  Platform::TMemoryStream S;
  Object.Store(S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

// Loads Bytes into Object; the bytes left unread.
inline std::int64_t LoadFrom(Keepsake::TKVPersistFileObject& Object, const std::string& Bytes) {
  Platform::TMemoryStream S;
  S.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  S.SetPosition(0);
  Object.Load(S);
  return S.Size() - S.Position();
}

// ---- Classes reaching the fields ----------------------------------------------------------
class TTestAddress : public TKVDbAddressOnly {
 public:
  using TKVDbAddressOnly::FAddStoring;
  using TKVDbAddressOnly::FStrAve;
  using TKVDbAddressOnly::TKVDbAddressOnly;
};

// A city table answering from a map of codes to city-and-postcode texts; records the streets
// it is asked to add.
class TFakeCityTable : public KVDbGeneralObj::TCityTableLookup {
 public:
  AnsiString CityAddress(std::uint32_t ACode) override {
    auto It = Cities.find(ACode);
    return It == Cities.end() ? AnsiString() : AnsiString(It->second.c_str());
  }
  std::uint32_t CityIndex(const AnsiString& AText) override {
    for (const auto& [Code, Text] : Cities) {
      if (Text == AText.ToStdString()) return Code;
    }
    return 0;
  }
  bool AddStreet(TKVDbAddressOnly* AAddress) override {
    Streets.push_back(AAddress->StrName().ToStdString());
    return true;
  }

  std::map<std::uint32_t, std::string> Cities;
  std::vector<std::string> Streets;
};

// ---- Processes ---------------------------------------------------------------------------
// A record's write time is kept to the millisecond, and a save is told from the one before it
// by that time: a step whose save another process must see as a change waits, before it
// saves, until the clock has moved on from the millisecond of the last save.
inline void NextMillisecond() {
  const Platform::TDateTime Start = Platform::Now();
  while (Platform::Now() == Start) {
  }
}

// ---- Stored records ----------------------------------------------------------------------
// A new person with names set, stored through Db (which owns it from then on).
inline TKVDbName* StoreNewPerson(Sharevault::TKVMultiUserDBObjectFile& Db, const char* Family,
                                 const char* Given) {
  auto* Person = new TKVDbName(nullptr, nullptr);
  Person->SetFamilyName(Family);
  Person->SetGivenNames(Given);
  EXPECT_TRUE(Db.WriteIndexedObject(Person));
  return Person;
}

// A new address with Line as its first line in the suburb of Code, stored through Db (which
// owns it from then on).
inline TKVDbAddressOnly* StoreNewAddress(Sharevault::TKVMultiUserDBObjectFile& Db, const char* Line,
                                         std::uint32_t Code) {
  auto* Address = new TKVDbAddressOnly(nullptr, nullptr);
  Address->SetAddress1(Line);
  Address->SetCityIndex(static_cast<std::int32_t>(Code));
  EXPECT_TRUE(Db.WriteIndexedObject(Address));
  return Address;
}

// The unit started as an application starts it (after the business object base, with its
// fake dialog class registered), a database open in a scratch folder.
class BusinessRecordsTest : public KvDbGeneralBaseObjsTesting::BusinessBaseTest {
 protected:
  void SetUp() override {
    BusinessBaseTest::SetUp();
    KVDbGeneralObj::KVDbGeneralObjStartUp();
    Db = OpenDb(Sharevault::DbCreate);
  }
  void TearDown() override {
    Db.reset();
    KVDbGeneralObj::SetCityTableFinder(nullptr);
    KVDbGeneralObj::KVDbGeneralObjShutDown();
    BusinessBaseTest::TearDown();
  }

  // Installs a fake city table for every database.
  TFakeCityTable& UseCityTable() {
    KVDbGeneralObj::SetCityTableFinder(
        [this](Sharevault::TKVMultiUserDBObjectFile*) { return &Cities; });
    return Cities;
  }

  // A new person with names set, stored (owned by the database from then on).
  TKVDbName* StorePerson(const char* Family, const char* Given) {
    return StoreNewPerson(*Db, Family, Given);
  }
  TKVDbName* Person(std::int32_t Number) {
    return dynamic_cast<TKVDbName*>(Db->ReadFileObjectByIndex(Number));
  }
  TKVDbAddressOnly* Address(std::int32_t Number) {
    return dynamic_cast<TKVDbAddressOnly*>(Db->ReadFileObjectByIndex(Number));
  }

  // Another process, on a database object of its own, reads object Number as a T now and,
  // once released (in a millisecond of its own), runs Then on that copy, older by then than
  // what this process saved meanwhile. Its exit code is Then's answer (200: no such object).
  template <typename T>
  std::unique_ptr<PlatformTesting::TChildProcess> OlderCopyInAnotherProcess(
      std::int32_t Number,
      std::function<int(T& Older, Sharevault::TKVMultiUserDBObjectFile& Db)> Then) {
    auto Other = std::make_unique<PlatformTesting::TChildProcess>(
        [this, Number, Then](PlatformTesting::TChildProcess& Self) {
          std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Theirs =
              OpenDb(Sharevault::DbOpenReadWrite);
          auto* Older = dynamic_cast<T*>(Theirs->ReadFileObjectByIndex(Number));
          if (Older == nullptr) return 200;
          Self.Signal();
          Self.WaitForParent();
          NextMillisecond();
          return Then(*Older, *Theirs);
        });
    Other->WaitForSignal();
    return Other;
  }
  // Another process holds the record lock of object Number in the database Name, as an open
  // edit dialog does, from when this returns until it is released; it then unlocks and ends
  // with 0.
  std::unique_ptr<PlatformTesting::TChildProcess> LockedByAnotherProcess(
      std::int32_t Number, const std::string& Name = "db") {
    auto Holder = std::make_unique<PlatformTesting::TChildProcess>(
        [this, Number, Name](PlatformTesting::TChildProcess& Self) {
          std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Theirs =
              OpenDb(Sharevault::DbOpenReadWrite, Name);
          auto* Held = dynamic_cast<Sharevault::TKVMultiUserDbBaseObj*>(
              Theirs->ReadFileObjectByIndex(Number));
          if (Held == nullptr) return 1;
          Held->SetLock(true);
          Self.Signal();
          Self.WaitForParent();
          Held->SetLock(false);
          return 0;
        });
    Holder->WaitForSignal();
    return Holder;
  }

  TFakeCityTable Cities;
  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Db;
};

}  // namespace KVDbGeneralObjTesting
