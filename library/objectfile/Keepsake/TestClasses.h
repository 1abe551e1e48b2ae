#pragma once
// Stored classes and the start-up fixture for the unit's tests; the byte helpers are in
// KeepsakeTestSupport.h.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Platform/TMemoryStream.h"

namespace KeepsakeTesting {

using Bytewell::AnsiString;
using Platform::TObject;
using Platform::TStream;
using Platform::UnicodeString;

// The data versions the tests run with; a note stored before NumberVersion has no number.
inline constexpr std::uint16_t TestCurrentVersion = 21900;
inline constexpr std::uint16_t TestLowestVersion = 18000;
inline constexpr std::uint16_t NumberVersion = 21000;

class TTestNote : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TTestNote, Keepsake::TKVPersistFileObject)

 public:
  TTestNote(TObject* IntOwnerList, TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}

  void Store(TStream& S) override {
    TKVPersistFileObject::Store(S);
    WriteStrmString(S, Title);
    WriteStrmString(S, Text);
    S.WriteBuffer(&Number, 4);
  }
  void Load(TStream& S) override {
    TKVPersistFileObject::Load(S);
    Title = ReadStrmAnsiString(S);
    Text = ReadStrmUnicodeString(S);
    if (FVersion >= NumberVersion) S.ReadBuffer(&Number, 4);
  }

  AnsiString Title;
  UnicodeString Text;
  std::int32_t Number = -1;
};

class TTestFolder : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TTestFolder, Keepsake::TKVPersistFileObject)

 public:
  TTestFolder(TObject* IntOwnerList, TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}

  void Store(TStream& S) override {
    TKVPersistFileObject::Store(S);
    WriteStrmString(S, Name);
    WriteStrmObject(&S, Note.get());
  }
  void Load(TStream& S) override {
    TKVPersistFileObject::Load(S);
    Name = ReadStrmAnsiString(S);
    Note = ReadStrmObjectAs<TTestNote>(&S, this);
  }

  AnsiString Name;
  std::unique_ptr<TTestNote> Note;

  // For the resolver tests.
  using TKVPersistFileObject::FGetRegClassFunct;
  using TKVPersistFileObject::FRegObjFunct;
};

// Start-up as an application does it, with the version set once per process.
class KeepsakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Keepsake::KeepsakeStartUp();
    Keepsake::RegPersistentClasses({&TTestNote::StaticClass(), &TTestFolder::StaticClass()});
    if (Keepsake::CurrentVersion() == 0) {
      Keepsake::SetCurrentVersion(TestCurrentVersion, TestLowestVersion);
    }
  }
  void TearDown() override { Keepsake::KeepsakeShutDown(); }
};

}  // namespace KeepsakeTesting
