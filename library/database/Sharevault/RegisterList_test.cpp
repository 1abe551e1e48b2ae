// The register list in the lock file and the register lock, with real processes where several
// databases meet.

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Process.h"
#include "Platform/TMemoryStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/PausedClock.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace Sharevault {
namespace {

using Keepsake::TKVPersistFileObject;
using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::WriteFileBytes;
using SharevaultTesting::B;
using SharevaultTesting::LockFileImage;
using SharevaultTesting::MessageOf;
using SharevaultTesting::TestClasses;
using Tallyrack::TKVStringPtrList;

std::string Bytes(Platform::TMemoryStream& S) {
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

std::unique_ptr<TKVPersistFileObject> Instance(Keepsake::TPFClass Class) {
  return TKVPersistFileObject::NewPersistentObject(Class, nullptr, nullptr);
}

class RegisterListTest : public SharevaultTesting::SharevaultTest {
 protected:
  std::string LockFile() const { return Base() + ".VIL"; }
  // The lock file as the system classes leave it in a new database.
  const std::string NewLockFile = LockFileImage({"TRemDbControlObj", "TDbEmailCoreObj"});
};

TEST_F(RegisterListTest, TheLockFileFormIsExactAndReadersStopAtTheEndMarker) {
  TKVStringPtrList List;
  Platform::TMemoryStream S;
  TKVMultiUserDBObjectFile::NonObjStgListToStm(List, S);
  EXPECT_EQ(Bytes(S), B({0x69, 0x2B, 0, 0, 0, 0, 0x6A, 0x2B}));

  List.Add(u"TFoo");
  Platform::TMemoryStream One;
  TKVMultiUserDBObjectFile::NonObjStgListToStm(List, One);
  EXPECT_EQ(Bytes(One),
            B({0x69, 0x2B, 1, 0, 0, 0, 4, 0, 0, 0, 0x54, 0x46, 0x6F, 0x6F, 0x6A, 0x2B}));

  // A shorter list written over a longer one leaves the old tail, and reads as the shorter.
  TKVStringPtrList Three;
  for (const char16_t* Name : {u"A", u"B", u"C"}) Three.Add(Name);
  Platform::TMemoryStream Over;
  TKVMultiUserDBObjectFile::NonObjStgListToStm(Three, Over);
  const std::string Long = Bytes(Over);
  TKVStringPtrList Short;
  Short.Add(u"A");
  TKVMultiUserDBObjectFile::NonObjStgListToStm(Short, Over);
  const std::string Image = LockFileImage({"A"});
  EXPECT_EQ(Bytes(Over), Image + Long.substr(Image.size()));
  TKVStringPtrList Read;
  Read.Add(u"stale");
  TKVMultiUserDBObjectFile::StmToNonObjStgList(Read, Over);
  ASSERT_EQ(Read.Count(), 1);
  EXPECT_EQ(Read.Get(0), u"A");

  const struct {
    std::string Bytes;
    std::string Message;
  } Damaged[] = {
      {B({0, 0, 0, 0, 0, 0, 0x6A, 0x2B}), "Mis Constructed ansistring Start Reg No= 0"},
      {B({0x69, 0x2B, 0, 0, 0, 0, 0x6B, 0x2B}), "Mis Constructed ansistring End Reg No= 11115"},
      {B({0x69, 0x2B, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x6A, 0x2B}), "Stream read error"},
  };
  for (const auto& Case : Damaged) {
    Platform::TMemoryStream In;
    In.WriteBuffer(Case.Bytes.data(), static_cast<std::int64_t>(Case.Bytes.size()));
    EXPECT_EQ(MessageOf([&] { TKVMultiUserDBObjectFile::StmToNonObjStgList(Read, In); }),
              Case.Message);
  }
}

TEST_F(RegisterListTest, ADamagedLockFileFailsTheOpenThroughLoadRegisterList) {
  OpenDb(DbCreate);
  WriteFileBytes(LockFile(), B({0, 0, 0, 0, 0, 0, 0x6A, 0x2B}));
  EXPECT_EQ(MessageOf([&] { OpenDb(DbOpenReadWrite); }),
            "LoadRegisterList::Mis Constructed ansistring Start Reg No= 0");
}

TEST_F(RegisterListTest, AClassIsRegisteredOnceAndKeepsItsIndex) {
  auto Db = OpenDb(DbCreate);
  EXPECT_EQ(ReadFileBytes(LockFile()), NewLockFile);
  auto First = Instance(TestClasses()[3]);
  auto Again = Instance(TestClasses()[3]);
  EXPECT_EQ(Db->RegisterObject(First.get()), 2);
  EXPECT_EQ(Db->RegisterObject(Again.get()), 2);
  EXPECT_EQ(Db->RegisterObject(nullptr), -1);
  EXPECT_EQ(ReadFileBytes(LockFile()),
            LockFileImage({"TRemDbControlObj", "TDbEmailCoreObj", "TTestClass3"}));
  EXPECT_FALSE(Db->IsLocked());
  auto Reopened = OpenDb(DbOpenReadOnly);
  EXPECT_EQ(Reopened->RegisterObject(First.get()), 2);
  EXPECT_EQ(Reopened->RegisterList()->Count(), 3);
}

TEST_F(RegisterListTest, AClassAddedByAnotherProcessIsFoundUnderTheLockSoBothAgree) {
  OpenDb(DbCreate);
  auto A = OpenDb(DbOpenReadWrite);
  TChildProcess B([this](TChildProcess&) {
    auto Db = OpenDb(DbOpenReadWrite);
    auto X = Instance(TestClasses()[5]);
    auto Y = Instance(TestClasses()[6]);
    return Db->RegisterObject(X.get()) == 2 && Db->RegisterObject(Y.get()) == 3 ? 0 : 1;
  });
  ASSERT_EQ(B.Wait(), 0);
  EXPECT_EQ(A->RegisterList()->Count(), 2);  // A has not looked since it opened
  auto Y = Instance(TestClasses()[6]);
  EXPECT_EQ(A->RegisterObject(Y.get()), 3);
  EXPECT_EQ(A->RegisterList()->Count(), 4);
  EXPECT_EQ(ReadFileBytes(LockFile()),
            LockFileImage({"TRemDbControlObj", "TDbEmailCoreObj", "TTestClass5", "TTestClass6"}));
}

TEST_F(RegisterListTest, FourProcessesRegisteringTwentyClassesAtOnceAgreeOnEveryIndex) {
  OpenDb(DbCreate);
  // Real pauses between lock-file attempts: four processes contend for one lock.
  Platform::SetDelay(nullptr);
  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int P = 0; P < 4; ++P) {
    Children.push_back(std::make_unique<TChildProcess>([this, P](TChildProcess& Self) {
      auto Db = OpenDb(DbOpenReadWrite);
      Self.Signal();
      Self.WaitForParent();
      std::ostringstream Out;
      for (int K = 0; K < 20; ++K) {
        // Each process goes through the classes in its own order.
        const int C = (K * (2 * P + 1) + 5 * P) % 20;
        auto Object = Instance(TestClasses()[static_cast<std::size_t>(C)]);
        Out << C << '=' << Db->RegisterObject(Object.get()) << '\n';
      }
      WriteFileBytes(Dir.File("got" + std::to_string(P)), Out.str());
      return 0;
    }));
  }
  for (auto& Child : Children) Child->WaitForSignal();
  for (auto& Child : Children) Child->Release();
  for (auto& Child : Children) ASSERT_EQ(Child->Wait(), 0);

  auto Db = OpenDb(DbOpenReadOnly);
  const TKVStringPtrList* List = Db->RegisterList();
  ASSERT_EQ(List->Count(), 22);
  std::map<int, int> Agreed;
  for (int P = 0; P < 4; ++P) {
    std::istringstream In(ReadFileBytes(Dir.File("got" + std::to_string(P))));
    int C = 0, Index = 0;
    char Eq = 0;
    int Lines = 0;
    while (In >> C >> Eq >> Index) {
      ++Lines;
      EXPECT_EQ(List->Get(Index), Platform::Utf8ToUnicode("TTestClass" + std::to_string(C)));
      auto [It, New] = Agreed.emplace(C, Index);
      EXPECT_EQ(It->second, Index) << "class " << C << " in process " << P;
    }
    EXPECT_EQ(Lines, 20);
  }
  EXPECT_EQ(Agreed.size(), 20u);
}

TEST_F(RegisterListTest, AHeldRegisterLockMakesOthersFailAfterTheirScheduleAndKeepsTheList) {
  OpenDb(DbCreate);
  auto Holder = OpenDb(DbOpenReadWrite);
  TChildProcess Other([this](TChildProcess& Self) {
    auto Db = OpenDb(DbOpenReadWrite);
    SharevaultTesting::TTestHolder Parent(nullptr, nullptr);
    if (Db->RegisterObject(&Parent) != 2) return 1;
    Self.Signal();
    Self.WaitForParent();  // the register lock is held elsewhere from here on
    bool Short = true;
    PlatformTesting::TPausedClock Clock(
        [&](std::int64_t Ms, std::int64_t) { Short = Short && Ms <= 2; });
    auto X = Instance(TestClasses()[7]);
    if (MessageOf([&] { Db->RegisterObject(X.get()); }) != "RegisterObject Failed::TTestClass7") {
      return 2;
    }
    // The lock file is asked for through 5 s of short pauses; the holder is of this same lock
    // index (any local process), so the take gives up without an error of its own.
    if (Clock.Paused() < 5000 || Clock.Paused() > 5002 || !Short) return 3;
    // A child object of a class that cannot be added stops its parent's write: it is never
    // written as the nil object.
    Parent.Child = Instance(TestClasses()[8]);
    Platform::TMemoryStream S;
    if (MessageOf([&] { Parent.Store(S); }) != "RegisterObject Failed::TTestClass8") return 4;
    return 0;
  });
  Other.WaitForSignal();
  std::unique_ptr<Platform::TStream> Lock;
  ASSERT_TRUE(Holder->LoadRegisterList(Lock, true));
  ASSERT_TRUE(Holder->IsLocked());
  Other.Release();
  EXPECT_EQ(Other.Wait(), 0);

  // Under the lock a new class goes into the list in memory, and a reload keeps it there.
  auto Nine = Instance(TestClasses()[9]);
  EXPECT_EQ(Holder->RegisterObject(Nine.get()), 3);
  Holder->ReLoadRegisterList();
  ASSERT_EQ(Holder->RegisterList()->Count(), 4);
  EXPECT_EQ(Holder->RegisterList()->Get(3), u"TTestClass9");
  EXPECT_TRUE(Holder->BuildNewLockFile(Lock));
  EXPECT_FALSE(Holder->IsLocked());
  EXPECT_EQ(ReadFileBytes(LockFile()),
            LockFileImage({"TRemDbControlObj", "TDbEmailCoreObj", "TTestHolder", "TTestClass9"}));
}

}  // namespace
}  // namespace Sharevault
