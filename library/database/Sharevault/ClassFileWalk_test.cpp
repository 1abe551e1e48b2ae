// The walk of a class in file order: every stored object of the class once, in the order of
// the blocks, whole and current, with a few calls per window of the data file rather than
// several per object; and beside writers in other processes that save, move and delete objects
// meanwhile, never a torn stream, never a version older than one confirmed before the walk,
// and every object that stayed stored visited once.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/StreamIO.h"
#include "Platform/Delay.h"
#include "Platform/FileServices.h"
#include "Platform/SystemCallCounter.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {
namespace {

using PlatformTesting::TChildProcess;

// The payload of version Version of object Id: Size bytes that follow from both, so that a
// stream put together from two versions, or cut short, never passes for one.
std::string PayloadOf(std::int32_t Id, std::int32_t Version, std::size_t Size) {
  std::string Out(Size, '\0');
  std::uint64_t State = static_cast<std::uint64_t>(Id) * 0x9E3779B97F4A7C15ULL + Version;
  for (char& C : Out) {
    State = State * 6364136223846793005ULL + 1442695040888963407ULL;
    C = static_cast<char>(State >> 56);
  }
  return Out;
}

class TFileWalkRecord : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TFileWalkRecord, TKVMultiUserDbBaseObj)

 public:
  TFileWalkRecord(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    Keepsake::WriteInt32(S, Id);
    Keepsake::WriteInt32(S, Version);
    WriteStrmString(S, Payload);
  }
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    Id = Keepsake::ReadInt32(S);
    Version = Keepsake::ReadInt32(S);
    Payload = ReadStrmAnsiString(S);
  }
  // The payload is the one its id and version make.
  bool Whole() const {
    return Payload.View() == PayloadOf(Id, Version, static_cast<std::size_t>(Payload.Length()));
  }

  std::int32_t Id = 0;
  std::int32_t Version = 0;
  AnsiString Payload;
};

class TFileWalkChild : public TFileWalkRecord {
  KV_PERSISTENT_CLASS(TFileWalkChild, TFileWalkRecord)

 public:
  TFileWalkChild(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TFileWalkRecord(IntOwnerList, IntOwner) {}
};

class TFileWalkOther : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TFileWalkOther, TKVMultiUserDbBaseObj)

 public:
  TFileWalkOther(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
};

class ClassFileWalk : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    Keepsake::RegPersistentClasses(
        {TFileWalkRecord::ClassRef(), TFileWalkChild::ClassRef(), TFileWalkOther::ClassRef()});
  }

  // Stores a new object of Class (TFileWalkRecord or TFileWalkChild) with id Id, version 1; its
  // number.
  static std::int32_t Add(TKVMultiUserDBObjectFile& Db, std::int32_t Id, std::size_t Size,
                          bool Child = false) {
    TFileWalkRecord* Made =
        Child ? new TFileWalkChild(nullptr, nullptr) : new TFileWalkRecord(nullptr, nullptr);
    Made->Id = Id;
    Made->Version = 1;
    Made->Payload = AnsiString(std::string_view(PayloadOf(Id, 1, Size)));
    EXPECT_TRUE(Db.WriteIndexedObject(Made));
    const std::int32_t N = Made->index();
    delete Made;  // detaches it
    return N;
  }
  // Saves object N again as its next version of Size bytes.
  static void Resave(TKVMultiUserDBObjectFile& Db, std::int32_t N, std::size_t Size) {
    auto* Obj = dynamic_cast<TFileWalkRecord*>(Db.ReadFileObjectByIndex(N));
    ASSERT_NE(Obj, nullptr) << N;
    ++Obj->Version;
    Obj->Payload = AnsiString(std::string_view(PayloadOf(Obj->Id, Obj->Version, Size)));
    ASSERT_TRUE(Obj->SaveToDb()) << N;
    delete Obj;
  }

  // What a walk visited: each object's id, version and payload offset, in the order visited.
  struct TVisit {
    std::int32_t Id;
    std::int32_t Version;
    std::int64_t Offset;
    bool Whole;
  };
  static std::vector<TVisit> Walk(TKVMultiUserDBObjectFile& Db, Keepsake::TPFClass Class,
                                  bool Descendants, bool LetGo = true) {
    std::vector<TVisit> Visits;
    Db.WalkClassInFileOrder(Class, Descendants, [&](TKVMultiUserDbBaseObj* Obj) {
      auto* Record = dynamic_cast<TFileWalkRecord*>(Obj);
      EXPECT_NE(Record, nullptr);
      if (Record == nullptr) return true;
      Visits.push_back(
          {Record->Id, Record->Version, Record->IndexObj()->CurrentOffset(), Record->Whole()});
      if (LetGo) delete Record;  // detaches it: the next walk reads the file again
      return true;
    });
    return Visits;
  }
};

// Objects of the class, of a descendant and of another class lie mixed in the file; some were
// moved to larger blocks (past the others, so that file order is not number order), one is
// deleted and one is larger than a window of the walk.
TEST_F(ClassFileWalk, VisitsEveryObjectOfTheClassOnceInFileOrder) {
  constexpr int Count = 1200;
  std::map<std::int32_t, std::int32_t> Versions;  // id -> version, of TFileWalkRecord objects
  std::map<std::int32_t, std::int32_t> Children;  // of TFileWalkChild objects
  std::int32_t Deleted = 0;
  {
    auto Db = OpenDb(DbCreate);
    std::vector<std::int32_t> Numbers;
    for (int Id = 1; Id <= Count; ++Id) {
      const bool Child = Id % 7 == 0;
      Numbers.push_back(Add(*Db, Id, 40 + Id % 50, Child));
      (Child ? Children : Versions)[Id] = 1;
      if (Id % 11 == 0) {
        auto* Other = new TFileWalkOther(nullptr, nullptr);
        ASSERT_TRUE(Db->WriteIndexedObject(Other));
        delete Other;
      }
    }
    for (int Id = 3; Id <= Count; Id += 9) {
      Resave(*Db, Numbers[Id - 1], 700);  // a larger block, appended
      ++(Id % 7 == 0 ? Children : Versions)[Id];
    }
    Add(*Db, Count + 1, 400 * 1024);  // longer than a window
    Versions[Count + 1] = 1;
    ASSERT_TRUE(Db->DeleteObject(Numbers[4]));
    Deleted = 5;
    Versions.erase(Deleted);
  }
  auto Db = OpenDb(DbOpenReadWrite);
  for (const bool Descendants : {false, true}) {
    SCOPED_TRACE(Descendants ? "with descendants" : "the class alone");
    const auto Calls = Platform::SystemCallCounts();
    const std::vector<TVisit> Visits = Walk(*Db, TFileWalkRecord::ClassRef(), Descendants);
    const std::uint64_t Made = (Platform::SystemCallCounts() - Calls).Total();
    std::map<std::int32_t, std::int32_t> Seen;
    std::int64_t Last = 0;
    for (const TVisit& V : Visits) {
      EXPECT_TRUE(V.Whole) << V.Id;
      EXPECT_EQ(Seen.count(V.Id), 0u) << "twice: " << V.Id;
      Seen[V.Id] = V.Version;
      if (V.Id <= Count) {
        EXPECT_GT(V.Offset, Last) << V.Id;  // file order, the long object aside
        Last = V.Offset;
      }
    }
    std::map<std::int32_t, std::int32_t> Expected = Versions;
    if (Descendants) Expected.insert(Children.begin(), Children.end());
    EXPECT_EQ(Seen, Expected);
    // A few calls per window of the file, not several per object.
    EXPECT_LT(Made, Visits.size() / 10 + 40) << Made;
  }
}

// The walk hands an object the database holds already as it is; the visitor ends the walk.
TEST_F(ClassFileWalk, HandsHeldObjectsAsTheyAreAndStopsWhenTheVisitorSays) {
  auto Db = OpenDb(DbCreate);
  const std::int32_t First = Add(*Db, 1, 30);
  Add(*Db, 2, 30);
  Add(*Db, 3, 30);
  auto* Held = dynamic_cast<TFileWalkRecord*>(Db->ReadFileObjectByIndex(First));
  ASSERT_NE(Held, nullptr);
  Held->Version = 99;  // changed in memory, not saved
  std::vector<std::int32_t> Versions;
  EXPECT_EQ(
      Db->WalkClassInFileOrder(TFileWalkRecord::ClassRef(), false,
                               [&](TKVMultiUserDbBaseObj* Obj) {
                                 Versions.push_back(dynamic_cast<TFileWalkRecord*>(Obj)->Version);
                                 return Versions.size() < 2;
                               }),
      2);
  EXPECT_EQ(Versions, (std::vector<std::int32_t>{99, 1}));
  EXPECT_EQ(Db->ReadFileObjectByIndex(First), Held);
}

// Two writer processes save their own objects over and over, each save moving the object to a
// block of another size, and delete some, while this process walks the class again and again.
// Each writer notes every save and delete once it is confirmed. Every object a walk visits is
// whole, of a version no older than the one confirmed before that walk began, and never one
// confirmed deleted by then; an object not deleted by a walk's end is visited exactly once.
class ClassFileWalkWriters : public ClassFileWalk {
 protected:
  static constexpr int Count = 900;
  static constexpr int Writers = 2;
  static constexpr std::size_t Sizes[] = {20, 250, 900};

  std::string Journal(int W) const { return Base("journal-" + std::to_string(W)); }
  std::string StopFile() const { return Base("stop"); }

  // Writer W's loop over its own objects (those whose id is W modulo Writers).
  int Writer(TChildProcess& Self, int W) const {
    Platform::SetDelay(nullptr);  // a lock held by the walk is waited for, as always
    auto Db = OpenDb(DbOpenReadWrite);
    std::ofstream Out(Journal(W), std::ios::trunc);
    std::mt19937 Random(static_cast<unsigned>(W + 1));
    Self.Signal();
    Self.WaitForParent();
    for (int Step = 0; Step < 100000 && !Platform::FileExists(Platform::Utf8ToUnicode(StopFile()));
         ++Step) {
      const int Id = static_cast<int>(Random() % (Count / Writers)) * Writers + W;
      const std::int32_t N = FNumbers[static_cast<std::size_t>(Id)];
      auto* Obj = dynamic_cast<TFileWalkRecord*>(Db->ReadFileObjectByIndex(N));
      if (Obj == nullptr) continue;  // deleted
      if (Random() % 40 == 0) {
        if (!Db->DeleteObject(N)) return 1;
        Out << Id << " D" << std::endl;
        continue;
      }
      ++Obj->Version;
      Obj->Payload =
          AnsiString(std::string_view(PayloadOf(Id, Obj->Version, Sizes[(Obj->Version + Id) % 3])));
      if (!Obj->SaveToDb()) return 2;
      Out << Id << " " << Obj->Version << std::endl;
    }
    return 0;
  }

  // What the journals hold now: each id's last confirmed version, -1 once deleted.
  std::vector<std::int32_t> Confirmed() const {
    std::vector<std::int32_t> Last(Count, 1);
    for (int W = 0; W < Writers; ++W) {
      std::ifstream In(Journal(W));
      std::stringstream Text;
      Text << In.rdbuf();
      std::string All = Text.str();
      // A line still being written is not confirmed yet.
      All.resize(All.rfind('\n') == std::string::npos ? 0 : All.rfind('\n') + 1);
      std::istringstream Lines(All);
      for (std::string Id, What; Lines >> Id >> What;)
        Last[static_cast<std::size_t>(std::stoi(Id))] = What == "D" ? -1 : std::stoi(What);
    }
    return Last;
  }

  std::vector<std::int32_t> FNumbers;
};

TEST_F(ClassFileWalkWriters, ReadNothingStaleOrTornFromAWalk) {
  constexpr int Walks = 10;
  {
    auto Db = OpenDb(DbCreate);
    for (int Id = 0; Id < Count; ++Id) FNumbers.push_back(Add(*Db, Id, Sizes[Id % 3]));
  }
  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int W = 0; W < Writers; ++W) {
    Children.push_back(std::make_unique<TChildProcess>([this, W](TChildProcess& Self) {
      try {
        return Writer(Self, W);
      } catch (const std::exception& E) {
        std::ofstream(Journal(W) + ".failure") << E.what();
        return 3;
      }
    }));
  }
  for (auto& Child : Children) Child->WaitForSignal();
  // The walk waits for a record a writer holds, as it does outside the tests.
  Platform::SetDelay(nullptr);
  auto Db = OpenDb(DbOpenReadWrite);
  for (auto& Child : Children) Child->Release();
  for (int Round = 0; Round < Walks; ++Round) {
    SCOPED_TRACE("walk " + std::to_string(Round));
    const std::vector<std::int32_t> Before = Confirmed();
    const std::vector<TVisit> Visits = Walk(*Db, TFileWalkRecord::ClassRef(), false);
    const std::vector<std::int32_t> After = Confirmed();
    std::vector<int> Times(Count, 0);
    for (const TVisit& V : Visits) {
      ASSERT_GE(V.Id, 0);
      ASSERT_LT(V.Id, Count);
      EXPECT_TRUE(V.Whole) << "torn: " << V.Id << " version " << V.Version;
      const std::int32_t Was = Before[static_cast<std::size_t>(V.Id)];
      EXPECT_NE(Was, -1) << "deleted before the walk: " << V.Id;
      EXPECT_GE(V.Version, Was) << "stale: " << V.Id;
      ++Times[static_cast<std::size_t>(V.Id)];
    }
    for (int Id = 0; Id < Count; ++Id) {
      const auto At = static_cast<std::size_t>(Id);
      if (After[At] != -1) EXPECT_EQ(Times[At], 1) << Id;
      if (After[At] == -1) EXPECT_LE(Times[At], 1) << Id;
    }
  }
  std::ofstream(StopFile()) << "stop";
  for (int W = 0; W < Writers; ++W) {
    std::ifstream Why(Journal(W) + ".failure");
    std::stringstream Text;
    Text << Why.rdbuf();
    EXPECT_EQ(Children[static_cast<std::size_t>(W)]->Wait(), 0) << Text.str();
  }
}

}  // namespace
}  // namespace Sharevault
