#pragma once
// The unit's test fixture: the engine started as an application starts it, a scratch folder,
// the fixed waits passed at once (and, on demand, the clock held), and helpers for byte images
// and raised texts.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TPFClass.h"
#include "Platform/Clock.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/SharevaultUnit.h"
#include "Sharevault/TDbPrimeIndex.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace SharevaultTesting {

using Bytewell::AnsiString;
using Sharevault::TKVMultiUserDBObjectFile;

inline std::string B(std::initializer_list<int> Values) {
  std::string Result;
  for (int V : Values) Result.push_back(static_cast<char>(V));
  return Result;
}

inline std::string MessageOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Platform::Exception& E) {
    return E.Message();
  }
  return "(nothing raised)";
}

inline std::string S(const AnsiString& A) { return A.ToStdString(); }
// The bytes of Bytes as an AnsiString.
inline AnsiString A(const std::string& Bytes) { return AnsiString(std::string_view(Bytes)); }

// The lock-file image of a register list.
inline std::string LockFileImage(std::initializer_list<std::string> Names) {
  std::string Out = B({0x69, 0x2B, static_cast<int>(Names.size()), 0, 0, 0});
  for (const std::string& Name : Names) {
    Out += B({static_cast<int>(Name.size()), 0, 0, 0}) + Name;
  }
  return Out + B({0x6A, 0x2B});
}

// Stored classes for registration tests: TTestClass0 ... TTestClass19, plus a holder that
// writes one child object inside its own record.
#define SHAREVAULT_TEST_CLASS(N)                                                \
  class TTestClass##N : public Keepsake::TKVPersistFileObject {                 \
    KV_PERSISTENT_CLASS(TTestClass##N, Keepsake::TKVPersistFileObject)          \
                                                                                \
   public:                                                                      \
    TTestClass##N(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner) \
        : TKVPersistFileObject(IntOwnerList, IntOwner) {}                       \
  };
SHAREVAULT_TEST_CLASS(0)
SHAREVAULT_TEST_CLASS(1)
SHAREVAULT_TEST_CLASS(2)
SHAREVAULT_TEST_CLASS(3)
SHAREVAULT_TEST_CLASS(4)
SHAREVAULT_TEST_CLASS(5)
SHAREVAULT_TEST_CLASS(6)
SHAREVAULT_TEST_CLASS(7)
SHAREVAULT_TEST_CLASS(8)
SHAREVAULT_TEST_CLASS(9)
SHAREVAULT_TEST_CLASS(10)
SHAREVAULT_TEST_CLASS(11)
SHAREVAULT_TEST_CLASS(12)
SHAREVAULT_TEST_CLASS(13)
SHAREVAULT_TEST_CLASS(14)
SHAREVAULT_TEST_CLASS(15)
SHAREVAULT_TEST_CLASS(16)
SHAREVAULT_TEST_CLASS(17)
SHAREVAULT_TEST_CLASS(18)
SHAREVAULT_TEST_CLASS(19)
#undef SHAREVAULT_TEST_CLASS

class TTestHolder : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TTestHolder, Keepsake::TKVPersistFileObject)

 public:
  TTestHolder(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}
  void Store(Platform::TStream& S) override {
    TKVPersistFileObject::Store(S);
    WriteStrmObject(&S, Child.get());
  }
  std::unique_ptr<Keepsake::TKVPersistFileObject> Child;
};

// The twenty test classes, in number order.
inline std::vector<Keepsake::TPFClass> TestClasses() {
  return {TTestClass0::ClassRef(),  TTestClass1::ClassRef(),  TTestClass2::ClassRef(),
          TTestClass3::ClassRef(),  TTestClass4::ClassRef(),  TTestClass5::ClassRef(),
          TTestClass6::ClassRef(),  TTestClass7::ClassRef(),  TTestClass8::ClassRef(),
          TTestClass9::ClassRef(),  TTestClass10::ClassRef(), TTestClass11::ClassRef(),
          TTestClass12::ClassRef(), TTestClass13::ClassRef(), TTestClass14::ClassRef(),
          TTestClass15::ClassRef(), TTestClass16::ClassRef(), TTestClass17::ClassRef(),
          TTestClass18::ClassRef(), TTestClass19::ClassRef()};
}

class SharevaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Keepsake::KeepsakeStartUp();
    Sharevault::SharevaultStartUp();
    for (Keepsake::TPFClass Class : TestClasses()) Keepsake::RegPersistentClasses({Class});
    Keepsake::RegPersistentClasses({TTestHolder::ClassRef()});
    if (Keepsake::CurrentVersion() == 0) Keepsake::SetCurrentVersion(21900, 18000);
    // The engine's fixed waits (lock-file retries, lock polls) pass at once.
    Platform::SetDelay([](std::int64_t) {});
  }
  void TearDown() override {
    Platform::SetDelay(nullptr);
    Keepsake::KeepsakeShutDown();
  }

  // The base name of a database in the scratch folder (no extension).
  std::string Base(const std::string& Name = "db") const { return Dir.File(Name); }

  std::unique_ptr<TKVMultiUserDBObjectFile> OpenDb(std::uint16_t Mode,
                                                   const std::string& Name = "db") const {
    auto Db = std::make_unique<TKVMultiUserDBObjectFile>();
    Db->Open(AnsiString(Base(Name).c_str()), Mode);
    return Db;
  }

  PlatformTesting::TTempDir Dir;
};

// Fixture Base with the engine's clock held at Clock, which a test moves on by hand: the dates
// the engine records are known to the test.
template <class Base>
class HeldClockTest : public Base {
 protected:
  static Platform::TDateTime StartTime() { return Platform::EncodeDate(2026, 12, 16) + 0.25; }

  void SetUp() override {
    Base::SetUp();
    Platform::SetClock([this] { return Clock; });
  }
  void TearDown() override {
    Platform::SetClock(nullptr);
    Base::TearDown();
  }

  Platform::TDateTime Clock = StartTime();
};

// Every new database stores its control object as object 1, in a block of 300 bytes at 8 (its
// stream holds the data-file name and the saved register list): the first object a test
// stores is number 2 and its block starts at 8 + 316.
inline constexpr int FirstFreeObjectNo = 2;
inline constexpr std::int64_t FirstBlockAt = 8 + 316;

// A new object number of Db, with its index object (owned by Db's index list).
inline Sharevault::TKVIndexObject* NewIndex(TKVMultiUserDBObjectFile& Db) {
  Sharevault::TKVMultiUserDbBaseObj Object(nullptr, nullptr);
  Db.AllocateNewIndex(&Object);
  return Object.IndexObj();
}

// Stores Bytes as the object's stream.
inline void Save(TKVMultiUserDBObjectFile& Db, Sharevault::TKVIndexObject* Index,
                 const std::string& Bytes) {
  Platform::TMemoryStream S;
  if (!Bytes.empty()) S.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  Db.PutStream(S, Index, true);
}

// The object's whole payload as read back.
inline std::string Load(TKVMultiUserDBObjectFile& Db, Sharevault::TKVIndexObject* Index) {
  Platform::TMemoryStream S;
  Db.PopStream(S, Index, true);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

// Bytes at Offset of a file image, as a little-endian 32-bit value.
inline std::uint32_t WordIn(const std::string& Image, std::int64_t Offset) {
  std::uint32_t Value = 0;
  for (int I = 0; I < 4; ++I) {
    Value |= static_cast<std::uint32_t>(
                 static_cast<std::uint8_t>(Image[static_cast<std::size_t>(Offset) + I]))
             << (8 * I);
  }
  return Value;
}

// An "FtB" request body drawn byte by byte: count (Int32 LE), offset (Int64 LE), "^", name.
inline std::string BlockRequest(std::int32_t Count, std::int64_t Offset, const std::string& Name) {
  std::string Body;
  for (int I = 0; I < 4; ++I)
    Body.push_back(static_cast<char>(static_cast<std::uint32_t>(Count) >> (8 * I)));
  for (int I = 0; I < 8; ++I)
    Body.push_back(static_cast<char>(static_cast<std::uint64_t>(Offset) >> (8 * I)));
  return Body + "^" + Name;
}

// A prime-index record as the tests write them, dated 46000.5.
inline Sharevault::RObjRef TestRecord(std::int64_t Offset, std::uint16_t Status = 0,
                                      std::uint32_t LockId = 0) {
  Sharevault::RObjRef R;
  R.FileOffset = Offset;
  R.LastWrite = 46000.5;
  R.Status = Status;
  R.LockID = LockId;
  return R;
}

// The 24 bytes of a record as the prime index file holds them.
inline std::string RecordImage(const Sharevault::RObjRef& R) {
  const Sharevault::TRObjRefBytes Image = Sharevault::EncodeRObjRef(R);
  return std::string(Image.begin(), Image.end());
}

// A prime index file of the scratch folder and the part over it; the database is only the
// index objects' owner and is never opened.
class PrimeIndexFileTest : public SharevaultTest {
 protected:
  std::string Name() const { return Base() + ".VIX"; }
  // Writes Image as the file and opens the part on it, for reading and writing.
  void OpenOn(const std::string& Image) {
    PlatformTesting::WriteFileBytes(Name(), Image);
    Part.SetFileName(AnsiString(Name()));
    Part.OpenFile(Part.FileName(), Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
  }
  // The 24 bytes of record Number as the file holds them.
  std::string OnFile(std::int32_t Number) const {
    return PlatformTesting::ReadFileBytes(Name()).substr(static_cast<std::size_t>(Number) * 24, 24);
  }

  TKVMultiUserDBObjectFile Owner;
  Sharevault::TDbPrimeIndex Part{&Owner};
};

}  // namespace SharevaultTesting
