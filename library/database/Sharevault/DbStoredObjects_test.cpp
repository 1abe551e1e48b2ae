// Stored objects read by number, saved and deleted, with real processes as the other users.

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/PositionedIO.h"
#include "Platform/SystemCallCounter.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/StoredObjectTestSupport.h"
#include "Tallyrack/TKvIntPtrStrings.h"

namespace Sharevault {
namespace {

using PlatformTesting::TChildProcess;
using SharevaultTesting::B;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;
using SharevaultTesting::TTestChildOnlyRecord;
using SharevaultTesting::TTestOtherRecord;
using SharevaultTesting::TTestRecord;

int DataFileReads = 0;

void CountDataFileReads(const Platform::TFileStream& File) {
  const std::u16string& Name = File.FileName();
  if (Name.size() >= 4 && Name.substr(Name.size() - 4) == u".VDB") ++DataFileReads;
}

class StoredObjects : public SharevaultTesting::StoredObjectTest {
 protected:
  void TearDown() override {
    Platform::SetReadAtObserver(nullptr);
    StoredObjectTest::TearDown();
  }
  // The register index of a class in Db's register list.
  static int RegIndexOf(TKVMultiUserDBObjectFile& Db, const char16_t* Name) {
    return Db.RegisterList()->IndexOf(Name);
  }
  // The stored stream of object N as it lies in the data file, Length bytes of it.
  std::string StoredBytes(int N, std::size_t Length) const {
    return FileBytes(".VDB").substr(static_cast<std::size_t>(OnDisk(N).FileOffset), Length);
  }
};

TEST_F(StoredObjects, AnObjectIsStoredAsItsClassIndexAndFieldsAndReadBackAsTheCachedInstance) {
  std::int32_t N = 0;
  int Reg = -1;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    N = AddRecord(*Db, "Ann", 7);
    Reg = RegIndexOf(*Db, u"TTestRecord");
  }
  ASSERT_GE(Reg, 0);
  // Register index, data version 21900, the name as a string record, the value.
  EXPECT_EQ(StoredBytes(N, 17),
            B({Reg, 0, 0x8C, 0x55, 0x70, 0x2B, 3, 0, 0, 0, 'A', 'n', 'n', 7, 0, 0, 0}));
  EXPECT_EQ(OnDisk(N).LastWrite, FNow);
  EXPECT_EQ(OnDisk(N).LockID, 0u);

  auto Db = OpenDb(DbOpenReadWrite);
  TTestRecord* Read = ReadRecord(*Db, N);
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(S(Read->Name), "Ann");
  EXPECT_EQ(Read->Value, 7);
  EXPECT_EQ(Read->index(), N);
  EXPECT_EQ(Read->DbFileRef(), Db.get());
  EXPECT_EQ(Read->Owner(), Read->IndexObj());
  // Served from memory until freed; freeing it only detaches it, and the next read makes a
  // new instance.
  EXPECT_EQ(ReadRecord(*Db, N), Read);
  delete Read;
  EXPECT_EQ(Db->RecoverIndexObject(N)->GetObject(), nullptr);
  TTestRecord* Again = ReadRecord(*Db, N);
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(S(Again->Name), "Ann");

  // A change saved in place is what the next reader finds.
  Again->Value = 8;
  Tick();
  EXPECT_TRUE(Again->SaveToDb());
  auto Other = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(ReadRecord(*Other, N)->Value, 8);
  EXPECT_EQ(Db->ReadFileObjectByIndex(99), nullptr);
}

TEST_F(StoredObjects, ADeletedObjectReadsAsNothingWithoutTouchingTheDataFile) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Bob", 1);
  const std::int64_t Payload = OnDisk(N).FileOffset;
  Tick();
  EXPECT_TRUE(Db->DeleteObject(N));
  EXPECT_EQ(Db->RecoverIndexObject(N)->GetObject(), nullptr);
  EXPECT_EQ(OnDisk(N).FileOffset, 0);
  EXPECT_EQ(OnDisk(N).Status, EmptyRecordStatus);
  EXPECT_EQ(OnDisk(N).LastWrite, FNow);
  EXPECT_EQ(OnDisk(N).LockID, 0u);
  // The block is free: its object-number word is zero.
  EXPECT_EQ(SharevaultTesting::WordIn(FileBytes(".VDB"), Payload - 4), 0u);

  Platform::SetReadAtObserver(&CountDataFileReads);
  DataFileReads = 0;
  EXPECT_EQ(Db->ReadFileObjectByIndex(N), nullptr);
  auto Other = OpenDb(DbOpenReadWrite);
  DataFileReads = 0;
  EXPECT_EQ(Other->ReadFileObjectByIndex(N), nullptr);
  EXPECT_EQ(DataFileReads, 0);
  // The number stays taken.
  EXPECT_GT(AddRecord(*Other, "Cy", 2), N);
}

// A database whose reads hand over exactly the bytes of the stream stored, as a server's
// reply does, instead of the whole block with its filler.
class TExactStreamDb : public TKVMultiUserDBObjectFile {
 public:
  std::map<std::int32_t, std::int64_t> Sizes;

 protected:
  void DoObjectStrmEncryptionIfRequired(Platform::TMemoryStream& Strm, std::int32_t ObjectNo,
                                        bool Encrypt) override {
    if (!Encrypt && Sizes.count(ObjectNo) != 0) Strm.SetSize(Sizes[ObjectNo]);
  }
};

TEST_F(StoredObjects, StreamsThatHoldNoObjectReadAsNothing) {
  TExactStreamDb Db;
  Db.Open(AnsiString(Base().c_str()), DbOpenReadWrite);
  AddRecord(Db, "Kim", 1);
  const int Reg = RegIndexOf(Db, u"TTestRecord");  // a registered class
  const std::string Streams[] = {B({Reg, 0}), B({0xFF, 0xFF, 0x8C, 0x55, 1, 2, 3}), B({Reg})};
  std::int32_t First = 0;
  for (const std::string& Stream : Streams) {
    TKVIndexObject* Index = SharevaultTesting::NewIndex(Db);
    if (First == 0) First = Index->index();
    SharevaultTesting::Save(Db, Index, Stream);
    Db.Sizes[Index->index()] = static_cast<std::int64_t>(Stream.size());
    EXPECT_EQ(Db.ReadFileObjectByIndex(Index->index()), nullptr) << Index->index();
  }
  // Read whole, the first stream is followed by its filler: a class whose Load fails on it.
  Db.Sizes.erase(First);
  const std::string N = std::to_string(First);
  EXPECT_EQ(MessageOf([&] { Db.ReadFileObjectByIndex(First); }),
            " Logged Error Re Raised:Indexed Object in Error ::" + N +
                ":: Logged Error Re Raised:ReadObjectFromDb ::Failed to Read Db Object TTestRecord "
                "::Invalid Ansi String on File File Index=" +
                N);
  // With errors suppressed the partly read object is kept.
  Db.SetSuppressDbErrors(true);
  EXPECT_NE(Db.ReadFOByIndexASClass(First, TTestRecord::ClassRef()), nullptr);
}

TEST_F(StoredObjects, AnUnknownClassIsAnErrorAndNeverDeletesTheObject) {
  // Another program stores an object of a class this one does not register.
  TChildProcess Writer([this](TChildProcess&) {
    Keepsake::RegPersistentClasses({TTestChildOnlyRecord::ClassRef()});
    auto Db = OpenDb(DbOpenReadWrite);
    auto* Record = new TTestChildOnlyRecord(nullptr, nullptr);
    return Db->WriteIndexedObject(Record) ? Record->index() : 0;
  });
  const int Unknown = Writer.Wait();
  ASSERT_GT(Unknown, 0);
  auto Db = OpenDb(DbOpenReadWrite);
  // And a stream whose register index lies past the register list.
  TKVIndexObject* Far = SharevaultTesting::NewIndex(*Db);
  SharevaultTesting::Save(*Db, Far, B({0x40, 0, 0x8C, 0x55}));
  const std::string Index = FileBytes(".VIX");
  const std::string Data = FileBytes(".VDB");

  EXPECT_EQ(MessageOf([&] { Db->ReadFileObjectByIndex(Unknown); }),
            " Logged Error Re Raised:Indexed Object in Error ::" + std::to_string(Unknown) +
                ":: Logged Error Re "
                "Raised:ReadObjectFromDb :: Unregistered Object on Stream Ref No=" +
                std::to_string(RegIndexOf(*Db, u"TTestChildOnlyRecord")));
  Db->SetSuppressDbErrors(true);
  EXPECT_EQ(Db->ReadFileObjectByIndex(Far->index()), nullptr);
  EXPECT_EQ(S(Db->LastDbError()),
            "Suppressed Error::ReadObjectFromDb :: Unregistered Object on Stream Ref No=64");
  EXPECT_EQ(Db->ReadFileObjectByIndex(Unknown), nullptr);
  // The objects' records as they were (the register list reloaded for the unknown class
  // goes through the control object, object 1, which records the reader's holding).
  EXPECT_EQ(FileBytes(".VIX").substr(2 * 24), Index.substr(2 * 24));
  EXPECT_EQ(FileBytes(".VDB"), Data);
}

TEST_F(StoredObjects, ReadsByClassAndByCarriedNumber) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Dee", 4);
  TKVMultiUserDbBaseObj* Read = Db->ReadFileObjectByIndex(N);
  EXPECT_EQ(Db->ReadFOByIndexASClass(N, TTestRecord::ClassRef()), Read);
  EXPECT_EQ(Db->ReadFOByIndexASClass(N, TKVMultiUserDbBaseObj::ClassRef()), Read);
  EXPECT_EQ(Db->ReadFOByIndexASClass(N, TTestOtherRecord::ClassRef()), nullptr);
  EXPECT_EQ(Db->ReadFOByIndexASClass(N + 5, TTestRecord::ClassRef()), nullptr);
  EXPECT_EQ(Db->ReadFOByIndexASClass(-1, TTestRecord::ClassRef()), nullptr);
  // A number kept in an object list, and one carried as a pointer's value.
  Tallyrack::TKvIntPtrStrings List;
  List.AddInteger(u"n", N);
  List.AddInteger(u"far", 77);
  EXPECT_EQ(Db->ReadFileObjectByIndex(List.Objects(0)), Read);
  EXPECT_EQ(Db->ReadFOByIndexASClass(List.Objects(0), TTestRecord::ClassRef()), nullptr)
      << "the object form takes the reference's own value";
  EXPECT_EQ(MessageOf([&] { Db->ReadFileObjectByIndex(List.Objects(1)); }),
            "Accept Index As Object not Object");
  const void* Carried = reinterpret_cast<const void*>(static_cast<std::intptr_t>(N));
  EXPECT_EQ(Db->ReadFOByIndexASClass(Carried, TTestRecord::ClassRef()), Read);
}

TEST_F(StoredObjects, WriteIndexedObjectTakesOnlyStoredObjectsAndRenumbersThoseOfAnotherDatabase) {
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_FALSE(Db->WriteIndexedObject(nullptr));
  SharevaultTesting::TTestClass1 Plain(nullptr, nullptr);
  EXPECT_EQ(MessageOf([&] { Db->WriteIndexedObject(&Plain); }),
            "Inappropriate Object for File (Not TKVMultiUserDbBaseObj)");
  EXPECT_EQ(MessageOf([&] { Db->WriteObject(&Plain); }),
            "Inappropriate Object for File (Not TKVMultiUserDbBaseObj)");
  auto* Saved = new TTestRecord(nullptr, nullptr);
  EXPECT_EQ(MessageOf([&] { Db->WriteObject(Saved); }), "Use WriteIndexedObject");
  const std::int32_t N = Saved->index();
  ASSERT_GT(N, 0);

  auto Second = OpenDb(DbCreate, "second");
  std::int32_t Last = 0;
  for (int I = 0; I < 3; ++I) Last = AddRecord(*Second, "x", I);
  TTestRecord* Moving = ReadRecord(*Db, N);
  Moving->Name = "moved";
  EXPECT_TRUE(Second->WriteIndexedObject(Moving));
  EXPECT_EQ(Moving->index(), Last + 1);
  EXPECT_EQ(Moving->DbFileRef(), Second.get());
  EXPECT_EQ(ReadRecord(*Second, Last + 1), Moving);
  // The first database read its own object again.
  TTestRecord* Left = ReadRecord(*Db, N);
  ASSERT_NE(Left, nullptr);
  EXPECT_NE(Left, Moving);
  EXPECT_EQ(S(Left->Name), "");
}

TEST_F(StoredObjects, DeleteAnswersFalseForNumbersItDoesNotHave) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Eve", 5);
  EXPECT_FALSE(Db->DeleteObject(N + 1));
  EXPECT_FALSE(Db->DeleteObject(0));
  EXPECT_EQ(MessageOf([&] { Db->DeleteObject(-1); }),
            "DeleteObject Error::List index out of bounds (-1)");
  EXPECT_NE(ReadRecord(*Db, N), nullptr);
}

TEST_F(StoredObjects, ASaveOfARecordAnotherProcessWroteIsRefusedOnceAndTheRetryGoesThrough) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Fay", 1);
  TTestRecord* Mine = ReadRecord(*Db, N);
  TChildProcess Other([this, N](TChildProcess&) {
    Tick();
    auto Theirs = OpenDb(DbOpenReadWrite);
    TTestRecord* Record = ReadRecord(*Theirs, N);
    Record->Value = 2;
    return Record->SaveToDb() ? 0 : 1;
  });
  ASSERT_EQ(Other.Wait(), 0);
  const Platform::TDateTime TheirWrite = OnDisk(N).LastWrite;
  Tick();
  Tick();
  Mine->Value = 3;
  EXPECT_FALSE(Mine->SaveToDb());
  EXPECT_NE(LogText().find("::exit>> Record changed::" + std::to_string(N) + "\n\r"),
            std::string::npos)
      << LogText();
  EXPECT_EQ(OnDisk(N).LastWrite, TheirWrite);
  // The refusal is a warning: the record has been read again, and saving once more overwrites.
  EXPECT_TRUE(Mine->SaveToDb());
  EXPECT_EQ(OnDisk(N).LastWrite, FNow);
  auto Check = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(ReadRecord(*Check, N)->Value, 3);
}

TEST_F(StoredObjects, AWriteBetweenTheSaveCheckAndItsLockIsRefusedToo) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Gus", 1);
  TTestRecord* Mine = ReadRecord(*Db, N);
  TChildProcess Other([this, N](TChildProcess& Self) {
    auto Theirs = OpenDb(DbOpenReadWrite);
    TTestRecord* Record = ReadRecord(*Theirs, N);
    Self.Signal();
    Self.WaitForParent();
    Tick();
    Record->Value = 20;
    return Record->SaveToDb() ? 0 : 1;
  });
  Other.WaitForSignal();
  // The other process saves while this one streams its object: after the check that found
  // the record unchanged, before the write takes the record lock.
  Mine->OnStore = [&] {
    Other.Release();
    EXPECT_EQ(Other.Wait(), 0);
  };
  Mine->Value = 10;
  Tick();
  Tick();
  const std::string Data = FileBytes(".VDB");
  EXPECT_FALSE(Mine->SaveToDb());
  Mine->OnStore = nullptr;
  EXPECT_NE(LogText().find("::exit>> Record changed::" + std::to_string(N) + "\n\r"),
            std::string::npos);
  EXPECT_EQ(OnDisk(N).LastWrite, FNow - 1.0 / 86400);  // theirs, unstamped by the refusal
  EXPECT_EQ(OnDisk(N).LockID, 0u);
  auto Check = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(ReadRecord(*Check, N)->Value, 20);
}

TEST_F(StoredObjects, ARecordLockedByAnotherProcessRefusesSaveAndDelete) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Hal", 1);
  TTestRecord* Mine = ReadRecord(*Db, N);
  TChildProcess Holder([this, N](TChildProcess& Self) {
    auto Theirs = OpenDb(DbOpenReadWrite);
    ReadRecord(*Theirs, N)->SetLock(true);
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Holder.WaitForSignal();
  const std::uint32_t TheirId = OnDisk(N).LockID;
  ASSERT_NE(TheirId, 0u);
  const std::string Index = FileBytes(".VIX");
  const std::string Data = FileBytes(".VDB");

  Mine->Value = 2;
  EXPECT_FALSE(Mine->SaveToDb());
  EXPECT_NE(LogText().find("::Exit>> ProcessLockID::" + std::to_string(N) +
                           " Process::" + std::to_string(Db->ProcessLockID()) +
                           " Lock::" + std::to_string(TheirId) + "\n\r"),
            std::string::npos)
      << LogText();
  EXPECT_FALSE(Db->DeleteObject(N));
  EXPECT_NE(LogText().find("::Index Locked\n\r"), std::string::npos);
  EXPECT_EQ(FileBytes(".VIX"), Index);
  EXPECT_EQ(FileBytes(".VDB"), Data);
  // A refused delete leaves the cached object alone.
  EXPECT_EQ(ReadRecord(*Db, N), Mine);
  Holder.Release();
  EXPECT_EQ(Holder.Wait(), 0);
  // Closing the other database released its lock.
  EXPECT_TRUE(Db->DeleteObject(N));
}

TEST_F(StoredObjects, AClassThatCannotBeRegisteredFailsTheSaveThroughTheErrorLog) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Ida", 1);
  TKVIndexObject* Index = Db->RecoverIndexObject(N);
  // A new class needs the register lock, which another process holds.
  TChildProcess Holder([this](TChildProcess& Self) {
    auto Theirs = OpenDb(DbOpenReadWrite);
    std::unique_ptr<Platform::TStream> Lock;
    if (!Theirs->LoadRegisterList(Lock, true)) return 1;
    Self.Signal();
    Self.WaitForParent();
    Theirs->BuildNewLockFile(Lock);
    return 0;
  });
  Holder.WaitForSignal();
  const std::string Data = FileBytes(".VDB");
  Index->SetObject(std::make_unique<TTestOtherRecord>(nullptr, nullptr));
  auto* Other = dynamic_cast<TTestOtherRecord*>(Index->GetObject());
  Tick();
  EXPECT_EQ(MessageOf([&] { Other->SaveToDb(); }),
            "TKVIndexObject.WriteObject:: Logged Error Re Raised:Error in "
            "TKVIndexObject.WriteObject : RegisterObject Failed::TTestOtherRecord");
  Db->SetSuppressDbErrors(true);
  EXPECT_FALSE(Other->SaveToDb());
  EXPECT_EQ(FileBytes(".VDB"), Data);
  Holder.Release();
  EXPECT_EQ(Holder.Wait(), 0);
  Db->SetSuppressDbErrors(false);
  EXPECT_TRUE(Other->SaveToDb());
  EXPECT_EQ(StoredBytes(N, 1), B({RegIndexOf(*Db, u"TTestOtherRecord")}));
}

// A new object whose first save fails (its stream is over the largest block) leaves nothing on
// file: a read by its number finds nothing, as the walk of its class does, while the object
// stays its caller's to change and save again.
TEST_F(StoredObjects, ANewObjectWhoseFirstSaveFailedReadsAsNothingUntilSaved) {
  auto Db = OpenDb(DbOpenReadWrite);
  Db->SetSuppressDbErrors(true);
  auto* Record = new TTestRecord(nullptr, nullptr);
  Record->Name = AnsiString(std::string(30000001, 'x').c_str());
  EXPECT_FALSE(Db->WriteIndexedObject(Record));
  const std::int32_t N = Record->index();
  ASSERT_GT(N, 0);
  EXPECT_EQ(OnDisk(N).FileOffset, 0);
  EXPECT_EQ(Db->ReadFileObjectByIndex(N), nullptr);
  EXPECT_EQ(Db->NextPrevObjectByClass(TTestRecord::ClassRef(), false, false, true), nullptr);
  Record->Name = "small";
  EXPECT_TRUE(Record->SaveToDb());
  EXPECT_EQ(Db->ReadFileObjectByIndex(N), Record);
  EXPECT_EQ(S(ReadRecord(*OpenDb(DbOpenReadWrite), N)->Name), "small");
}

TEST_F(StoredObjects, ARefreshComparesWithTheStoredStateAndKeepsThePreviousOne) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Jo", 1);
  TTestRecord* Mine = ReadRecord(*Db, N);
  TKVIndexObject* Index = Mine->IndexObj();
  std::uint16_t Status = 99;
  EXPECT_TRUE(Index->RefreshDbObject(Status, true, AnsiString()));
  EXPECT_EQ(Status, 0);
  EXPECT_EQ(Index->OldDbObjectData(), nullptr);
  EXPECT_EQ(Mine->Reloads, 1);

  TChildProcess Other([this, N](TChildProcess&) {
    Tick();
    auto Theirs = OpenDb(DbOpenReadWrite);
    TTestRecord* Record = ReadRecord(*Theirs, N);
    Record->Name = "Joe";
    // A longer stream moves the object to a larger block: the refresh must follow it.
    Record->Name += AnsiString(std::string(500, '.'));
    return Record->SaveToDb() ? 0 : 1;
  });
  ASSERT_EQ(Other.Wait(), 0);
  Mine->Value = 5;  // changed in memory, not saved
  EXPECT_FALSE(Index->RefreshDbObject(Status, true, AnsiString()));
  EXPECT_EQ(Mine->Name.Length(), 503);
  EXPECT_EQ(Mine->Value, 1);
  auto* Old = dynamic_cast<TTestRecord*>(Index->OldDbObjectData());
  ASSERT_NE(Old, nullptr);
  EXPECT_EQ(S(Old->Name), "Jo");
  EXPECT_EQ(Old->Value, 5);
  EXPECT_EQ(Old->IndexObj(), Index);
  // Without comparison nothing is kept, and the answer is True.
  EXPECT_TRUE(Index->RefreshDbObject(Status, false, AnsiString()));
  EXPECT_EQ(Index->OldDbObjectData(), nullptr);
}

// A refresh reads the record and the stream it points at under one shared hold of the record,
// the hold every write of the object's payload excludes: four calls (hold, the record, the
// data file's magic, header and payload in one read, let go), and never half of a save made
// meanwhile by another process.
TEST_F(StoredObjects, ARefreshReadsRecordAndStreamUnderOneHoldAndNeverHalfASave) {
  constexpr int Rounds = 20;
  constexpr std::size_t Large = 1000000;
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "a", 1);
  TTestRecord* Mine = ReadRecord(*Db, N);
  std::uint16_t Status = 0;
  const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
  ASSERT_TRUE(Mine->IndexObj()->RefreshDbObject(Status, true, AnsiString()));
  const Platform::TSystemCallCounts Calls = Platform::SystemCallCounts() - Before;
  EXPECT_EQ(Calls[Platform::TSystemCall::Lock], 1u);
  EXPECT_EQ(Calls[Platform::TSystemCall::Unlock], 1u);
  EXPECT_EQ(Calls[Platform::TSystemCall::Pread], 3u);
  EXPECT_EQ(Calls.Total(), 5u);

  Mine->Name = AnsiString(std::string(Large, 'a'));
  ASSERT_TRUE(Mine->SaveToDb());
  Platform::SetDelay(nullptr);
  TChildProcess Writer([this, N](TChildProcess& Self) {
    auto Theirs = OpenDb(DbOpenReadWrite);
    TTestRecord* Record = ReadRecord(*Theirs, N);
    Self.Signal();
    // A save that finds the record held by a refresh past its poll is refused as a whole;
    // that round is saved again.
    int Refused = 0;
    for (int R = 0; R < Rounds; ++R) {
      Record->Name = AnsiString(std::string(Large, R % 2 ? 'a' : 'b'));
      bool Saved = false;
      try {
        Saved = Record->SaveToDb();
      } catch (const Platform::Exception&) {
      }
      if (!Saved && ++Refused < 1000) --R;
    }
    return Refused < 1000 ? 0 : 1;
  });
  Writer.WaitForSignal();
  for (int R = 0; R < Rounds; ++R) {
    // A refresh that finds the record held past its poll fails as a whole and keeps the
    // object as it was; any other outcome is a whole object.
    Mine->RefreshFromDb(false);
    const std::string Name = S(Mine->Name);
    ASSERT_EQ(Name.size(), Large) << "round " << R;
    EXPECT_EQ(Name.find_first_not_of(Name[0]), std::string::npos) << "round " << R;
  }
  EXPECT_EQ(Writer.Wait(), 0);
}

}  // namespace
}  // namespace Sharevault
