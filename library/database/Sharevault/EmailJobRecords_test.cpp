// The e-mail set-up and its chain of pending jobs: the stored bytes of a record, the
// scrambling of its sensitive fields, the chain, and several processes adding and taking jobs
// at once.

#include "Sharevault/EmailJobRecords.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/TMemoryStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace SharevaultTesting {
namespace {

using PlatformTesting::TChildProcess;
using Sharevault::DbOpenReadWrite;
using Sharevault::TDbEmailCoreObj;
using Sharevault::TDbEmailDetailObj;

std::string StoredBytes(TDbEmailDetailObj& Record) {
  Platform::TMemoryStream S;
  Record.Store(S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

std::unique_ptr<TDbEmailDetailObj> Loaded(const std::string& Bytes) {
  Platform::TMemoryStream S;
  S.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  S.SetPosition(0);
  auto Record = std::make_unique<TDbEmailDetailObj>(nullptr, nullptr);
  Record->Load(S);
  return Record;
}

// The nine texts in their stored order.
std::vector<std::string> Texts(const TDbEmailDetailObj& R) {
  return {S(R.SMTPServerName()), S(R.LogOnAddress()), S(R.LogOnPassword()),
          S(R.ReturnAddress()),  S(R.CopyAddress()),  S(R.BCCAddress()),
          S(R.Body()),           S(R.Title()),        S(R.DestinationAddress())};
}

void SetTexts(TDbEmailDetailObj& R, const std::vector<std::string>& T) {
  R.SetSMTPServerName(AnsiString(T[0]));
  R.SetLogOnAddress(AnsiString(T[1]));
  R.SetLogOnPassword(AnsiString(T[2]));
  R.SetReturnAddress(AnsiString(T[3]));
  R.SetCopyAddress(AnsiString(T[4]));
  R.SetBCCAddress(AnsiString(T[5]));
  R.SetBody(AnsiString(T[6]));
  R.SetTitle(AnsiString(T[7]));
  R.SetDestinationAddress(AnsiString(T[8]));
}

class EmailRecordTest : public SharevaultTest {};

// The stored form, byte for byte: the five sensitive fields XOR-ed with the field key
// ("MailFieldKey:..."), the others plain, the attachment list, the nil next job.
TEST_F(EmailRecordTest, AnEmailRecordIsStoredByteForByte) {
  TDbEmailDetailObj Record(nullptr, nullptr);
  SetTexts(Record, {"smtp", "a@b", "pw", "", "c", "", "hi", "T", "d@e"});
  Record.AddFile("f.zip");
  const std::string Expected =
      B({0x8C, 0x55}) +                                                  // data version 21900
      B({0x70, 0x2B, 4, 0, 0, 0, 0x3E, 0x0C, 0x1D, 0x1C}) +              // "smtp" ^ "Mail"
      B({0x70, 0x2B, 3, 0, 0, 0, 0x2C, 0x21, 0x0B}) +                    // "a@b" ^ "Mai"
      B({0x70, 0x2B, 2, 0, 0, 0, 0x3D, 0x16}) +                          // "pw" ^ "Ma"
      B({0x70, 0x2B, 0, 0, 0, 0}) +                                      // return address
      B({0x70, 0x2B, 1, 0, 0, 0}) + "c" + B({0x70, 0x2B, 0, 0, 0, 0}) +  // copy, blind copy
      B({0x70, 0x2B, 2, 0, 0, 0}) + "hi" + B({0x70, 0x2B, 1, 0, 0, 0}) + "T" +
      B({0x70, 0x2B, 3, 0, 0, 0, 0x29, 0x21, 0x0C}) +  // "d@e" ^ "Mai"
      B({0x73, 0x2B, 1, 0, 0x70, 0x2B, 5, 0, 0, 0}) + "f.zip" + B({0xFF, 0xFF, 0x6A, 0x2B}) +
      B({0xFF, 0xFF});  // no next job
  EXPECT_EQ(StoredBytes(Record), Expected);
  // The record in memory stays plain, and reads back the same.
  EXPECT_EQ(S(Record.SMTPServerName()), "smtp");
  auto Back = Loaded(Expected);
  EXPECT_EQ(Texts(*Back), Texts(Record));
  ASSERT_EQ(Back->AttachList()->Count(), 1);
  EXPECT_EQ(Platform::UnicodeToUtf8(Back->AttachList()->Get(0)), "f.zip");
  EXPECT_EQ(Back->NextJob(), nullptr);
}

TEST_F(EmailRecordTest, EmailRecordFieldsRoundTripAndTheScramblerRefusesLongFields) {
  {
    SCOPED_TRACE("every byte value, in every field");
    std::string All;
    for (int I = 0; I < 256; ++I) All.push_back(static_cast<char>(I));
    std::vector<std::string> Fields;
    for (int F = 0; F < 9; ++F) Fields.push_back(All.substr(static_cast<std::size_t>(F)) + All);
    TDbEmailDetailObj Record(nullptr, nullptr);
    SetTexts(Record, Fields);
    EXPECT_EQ(Texts(*Loaded(StoredBytes(Record))), Fields);
  }
  {
    SCOPED_TRACE("the return address falls back to the log-on address");
    TDbEmailDetailObj Record(nullptr, nullptr);
    Record.SetLogOnAddress("me@example.org");
    EXPECT_EQ(S(Record.ReturnAddress()), "me@example.org");
    Record.SetReturnAddress("reply@example.org");
    EXPECT_EQ(S(Record.ReturnAddress()), "reply@example.org");
  }
  {
    SCOPED_TRACE("a scrambled field over 1000 bytes fails the store and changes nothing");
    TDbEmailDetailObj Record(nullptr, nullptr);
    Record.SetSMTPServerName("mail.example.org");
    Record.SetLogOnPassword(AnsiString(std::string(1001, 'p')));
    EXPECT_EQ(MessageOf([&] { StoredBytes(Record); }), "Encrypt::Field longer than 1000 bytes");
    EXPECT_EQ(S(Record.SMTPServerName()), "mail.example.org");
    EXPECT_EQ(S(Record.LogOnPassword()), std::string(1001, 'p'));
    // A plain field may be longer.
    Record.SetLogOnPassword("pw");
    Record.SetBody(AnsiString(std::string(5000, 'b')));
    EXPECT_EQ(S(Loaded(StoredBytes(Record))->Body()), std::string(5000, 'b'));
  }
  {
    SCOPED_TRACE("the key is a setting");
    const AnsiString Saved = Sharevault::EngineConfig().EmailFieldKey;
    Sharevault::EngineConfig().EmailFieldKey = "K";
    TDbEmailDetailObj Record(nullptr, nullptr);
    Record.SetSMTPServerName("KK");
    const std::string Bytes = StoredBytes(Record);
    Sharevault::EngineConfig().EmailFieldKey = Saved;
    EXPECT_EQ(Bytes.substr(2, 8), B({0x70, 0x2B, 2, 0, 0, 0, 0, 0}));
  }
}

class EmailJobTest : public StoredObjectTest {
 protected:
  static std::unique_ptr<TDbEmailDetailObj> Job(TDbEmailDetailObj& SetUp,
                                                const std::string& Title) {
    std::unique_ptr<TDbEmailDetailObj> J = SetUp.NewEmailJob();
    J->SetTitle(AnsiString(Title));
    return J;
  }
  // The object number of the database's core object.
  static std::int32_t CoreNumber(TKVMultiUserDBObjectFile& Db) {
    auto* Core = dynamic_cast<TDbEmailCoreObj*>(
        Db.NextPrevObjectByClass(TDbEmailCoreObj::ClassRef(), false, false, true));
    return Core == nullptr ? 0 : Core->index();
  }
};

// The set-up is made once, stored, and found again by every later open; jobs copied from it
// keep its server and account through a store; they come off the chain in the order they
// were added; a pop on an empty chain still stores the set-up.
TEST_F(EmailJobTest, TheSetUpAndItsChainOfJobs) {
  {
    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_EQ(Db->CoreEmailObject(true), nullptr);
    TDbEmailDetailObj* SetUp = Db->CoreEmailObject(false);
    ASSERT_NE(SetUp, nullptr);
    SetTexts(*SetUp, {"mail.example.org:2525", "me@example.org", "secret", "", "", "", "", "", ""});
    ASSERT_TRUE(SetUp->Commit());
  }
  auto Db = OpenDb(DbOpenReadWrite);
  TDbEmailDetailObj* SetUp = Db->CoreEmailObject(true);
  ASSERT_NE(SetUp, nullptr);
  EXPECT_EQ(S(SetUp->LogOnPassword()), "secret");
  // The password is not in the data file as it is typed.
  EXPECT_EQ(FileBytes(".VDB").find("secret"), std::string::npos);

  SetUp->AddEmailJob(Job(*SetUp, "first"));
  SetUp->AddEmailJob(Job(*SetUp, "second"));
  EXPECT_EQ(SetUp->PendingJobCount(), 2);
  {
    auto Other = OpenDb(DbOpenReadWrite);
    TDbEmailDetailObj* Seen = Other->CoreEmailObject(true);
    ASSERT_NE(Seen, nullptr);
    ASSERT_EQ(Seen->PendingJobCount(), 2);
    const TDbEmailDetailObj* First = Seen->NextJob();
    EXPECT_EQ(S(First->Title()), "first");
    EXPECT_EQ(S(First->SMTPServerName()), "mail.example.org:2525");
    EXPECT_EQ(S(First->LogOnAddress()), "me@example.org");
    EXPECT_EQ(S(First->LogOnPassword()), "secret");
    EXPECT_EQ(S(First->ReturnAddress()), "me@example.org");
    // Taken off in another database object: the first one sees it gone.
    std::unique_ptr<TDbEmailDetailObj> Popped = Seen->PopNextEmailJob();
    ASSERT_NE(Popped, nullptr);
    EXPECT_EQ(S(Popped->Title()), "first");
    EXPECT_EQ(Popped->NextJob(), nullptr);
    EXPECT_EQ(Popped->Owner(), nullptr);
  }
  std::unique_ptr<TDbEmailDetailObj> Next = SetUp->PopNextEmailJob();
  ASSERT_NE(Next, nullptr);
  EXPECT_EQ(S(Next->Title()), "second");
  const std::int32_t Core = CoreNumber(*Db);
  const Platform::TDateTime Before = OnDisk(Core).LastWrite;
  Tick();
  EXPECT_EQ(SetUp->PopNextEmailJob(), nullptr);
  EXPECT_NE(OnDisk(Core).LastWrite, Before);
}

// A process that read its lists before another process stored the set-up finds that set-up,
// with or without making one, and never stores a second; several processes asking for it at
// once store one between them.
TEST_F(EmailJobTest, TheSetUpAnotherProcessStoredIsFoundAndNeverMadeTwice) {
  {
    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_EQ(Db->CoreEmailObject(true), nullptr);
    PlatformTesting::TChildProcess Other([this](PlatformTesting::TChildProcess&) {
      auto Theirs = OpenDb(DbOpenReadWrite);
      TDbEmailDetailObj* SetUp = Theirs->CoreEmailObject(false);
      if (SetUp == nullptr) return 1;
      SetTexts(*SetUp, {"theirs.example.org", "", "", "", "", "", "", "", ""});
      return SetUp->Commit() ? 0 : 2;
    });
    ASSERT_EQ(Other.Wait(), 0);
    TDbEmailDetailObj* Seen = Db->CoreEmailObject(true);
    ASSERT_NE(Seen, nullptr);
    EXPECT_EQ(S(Seen->SMTPServerName()), "theirs.example.org");
    EXPECT_EQ(Db->CoreEmailObject(false), Seen);
  }

  std::vector<std::unique_ptr<PlatformTesting::TChildProcess>> Askers;
  const auto Fresh = [this] {
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".log"}) std::remove((Base() + Ext).c_str());
    OpenDb(Sharevault::DbCreate).reset();
  };
  Fresh();
  for (int I = 0; I < 4; ++I) {
    Askers.push_back(std::make_unique<PlatformTesting::TChildProcess>(
        [this](PlatformTesting::TChildProcess& Self) {
          auto Theirs = OpenDb(DbOpenReadWrite);
          Self.Signal();
          Self.WaitForParent();
          // A take of the register lock that gives up behind the others' (a slow build) is
          // asked for again: what counts is that one set-up is stored between them.
          for (int Try = 0; Try < 20; ++Try) {
            try {
              if (Theirs->CoreEmailObject(false) != nullptr) return 0;
            } catch (const Platform::Exception&) {
            }
          }
          return 1;
        }));
  }
  for (auto& Asker : Askers) Asker->WaitForSignal();
  for (auto& Asker : Askers) Asker->Release();
  for (auto& Asker : Askers) EXPECT_EQ(Asker->Wait(), 0);
  auto After = OpenDb(DbOpenReadWrite);
  int Stored = 0;
  for (auto* Core = After->NextPrevObjectByClass(TDbEmailCoreObj::ClassRef(), false, false, true);
       Core != nullptr;
       Core = After->NextPrevObjectByClass(TDbEmailCoreObj::ClassRef(), false, false, false))
    ++Stored;
  EXPECT_EQ(Stored, 1);
}

// The set-up stays out of the database's encryption: the sender reads it with the field key
// alone.
TEST_F(EmailJobTest, TheSetUpIsNotScrambledWithTheDatabase) {
  auto Db = OpenDb(DbOpenReadWrite);
  Db->SetEncryptionKey("database key");
  ASSERT_TRUE(Db->ForceEncrypt());
  TDbEmailDetailObj* SetUp = Db->CoreEmailObject(false);
  ASSERT_NE(SetUp, nullptr);
  SetUp->SetTitle("A title in clear");
  SetUp->SetSMTPServerName("smtp");
  ASSERT_TRUE(SetUp->Commit());
  const std::string Data = FileBytes(".VDB");
  EXPECT_NE(Data.find("A title in clear"), std::string::npos);
  EXPECT_NE(Data.find(B({0x3E, 0x0C, 0x1D, 0x1C})), std::string::npos);
}

// A job refused by the record lock is not lost: the add raises, and nothing changed.
TEST_F(EmailJobTest, AnAddRefusedByAnotherHoldersLockRaisesAndStoresNothing) {
  auto Db = OpenDb(DbOpenReadWrite);
  TDbEmailDetailObj* SetUp = Db->CoreEmailObject(false);
  ASSERT_NE(SetUp, nullptr);
  const std::string Name = Base();
  TChildProcess Holder([Name](TChildProcess& C) {
    TKVMultiUserDBObjectFile Other;
    Other.Open(AnsiString(Name.c_str()), DbOpenReadWrite);
    auto* Core = dynamic_cast<TDbEmailCoreObj*>(
        Other.NextPrevObjectByClass(TDbEmailCoreObj::ClassRef(), false, false, true));
    if (Core == nullptr) return 1;
    Core->SetLock(true);
    C.Signal();
    C.WaitForParent();
    Core->SetLock(false);
    return 0;
  });
  Holder.WaitForSignal();
  EXPECT_EQ(MessageOf([&] { SetUp->AddEmailJob(Job(*SetUp, "refused")); }),
            "AddEmailJob::E-mail set-up locked by another user");
  EXPECT_EQ(MessageOf([&] { SetUp->PopNextEmailJob(); }),
            "PopNextEmailJob::E-mail set-up locked by another user");
  EXPECT_EQ(SetUp->PendingJobCount(), 0);
  Holder.Release();
  ASSERT_EQ(Holder.Wait(), 0);
  SetUp->AddEmailJob(Job(*SetUp, "accepted"));
  EXPECT_EQ(SetUp->PendingJobCount(), 1);
}

// Two processes take jobs off a chain of 50 while a third adds 50 more: every job is taken
// exactly once, none is lost, and each taker gets them in the order they were added. A call
// refused because another process held the set-up is made again.
TEST_F(EmailJobTest, TwoTakersAndAnAdderInOtherProcessesLoseAndRepeatNothing) {
  auto Title = [](int N) {
    std::string T = std::to_string(N);
    return "job-" + std::string(4 - T.size(), '0') + T;
  };
  {
    auto Db = OpenDb(DbOpenReadWrite);
    TDbEmailDetailObj* SetUp = Db->CoreEmailObject(false);
    ASSERT_NE(SetUp, nullptr);
    for (int N = 0; N < 50; ++N) SetUp->AddEmailJob(Job(*SetUp, Title(N)));
    ASSERT_EQ(SetUp->PendingJobCount(), 50);
  }
  const std::string Name = Base();
  const std::string Done = Dir.File("adder.done");
  // Opening and the first read of the set-up may meet another process's register or record
  // lock (the fixture's pauses pass at once): they are tried again until they succeed.
  const auto OpenSetUp = [&](std::unique_ptr<TKVMultiUserDBObjectFile>& Db) {
    for (int Try = 0; Try < 100000; ++Try) {
      try {
        Db = std::make_unique<TKVMultiUserDBObjectFile>();
        Db->Open(AnsiString(Name.c_str()), DbOpenReadWrite);
        if (TDbEmailDetailObj* SetUp = Db->CoreEmailObject(true)) return SetUp;
      } catch (const Platform::Exception&) {
      }
    }
    return static_cast<TDbEmailDetailObj*>(nullptr);
  };
  TChildProcess Adder([&](TChildProcess&) {
    std::unique_ptr<TKVMultiUserDBObjectFile> Db;
    TDbEmailDetailObj* SetUp = OpenSetUp(Db);
    if (SetUp == nullptr) return 1;
    for (int N = 50; N < 100; ++N) {
      for (;;) {
        try {
          SetUp->AddEmailJob(Job(*SetUp, Title(N)));
          break;
        } catch (const Platform::Exception&) {
        }
      }
    }
    PlatformTesting::WriteFileBytes(Done, "done");
    return 0;
  });
  auto Taker = [&](const std::string& Out) {
    return [&, Out](TChildProcess&) {
      std::unique_ptr<TKVMultiUserDBObjectFile> Db;
      TDbEmailDetailObj* SetUp = OpenSetUp(Db);
      if (SetUp == nullptr) return 1;
      std::string Taken;
      for (;;) {
        // Read before the pop: an empty chain after the adder finished is the end.
        const bool AdderDone = Platform::FileExists(Platform::Utf8ToUnicode(Done));
        std::unique_ptr<TDbEmailDetailObj> Popped;
        try {
          Popped = SetUp->PopNextEmailJob();
        } catch (const Platform::Exception&) {
          continue;
        }
        if (Popped) {
          Taken += S(Popped->Title()) + "\n";
        } else if (AdderDone) {
          break;
        }
      }
      PlatformTesting::WriteFileBytes(Out, Taken);
      return 0;
    };
  };
  const std::string Out1 = Dir.File("taker1.txt");
  const std::string Out2 = Dir.File("taker2.txt");
  TChildProcess Taker1(Taker(Out1));
  TChildProcess Taker2(Taker(Out2));
  ASSERT_EQ(Adder.Wait(), 0);
  ASSERT_EQ(Taker1.Wait(), 0);
  ASSERT_EQ(Taker2.Wait(), 0);

  std::multiset<std::string> All;
  for (const std::string& Out : {Out1, Out2}) {
    std::vector<std::string> Lines;
    std::string Text = PlatformTesting::ReadFileBytes(Out);
    for (std::size_t At = 0; At < Text.size();) {
      const std::size_t End = Text.find('\n', At);
      Lines.push_back(Text.substr(At, End - At));
      At = End + 1;
    }
    EXPECT_TRUE(std::is_sorted(Lines.begin(), Lines.end())) << Out;
    All.insert(Lines.begin(), Lines.end());
  }
  std::multiset<std::string> Expected;
  for (int N = 0; N < 100; ++N) Expected.insert(Title(N));
  EXPECT_EQ(All, Expected);
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(Db->CoreEmailObject(true)->PendingJobCount(), 0);
}

}  // namespace
}  // namespace SharevaultTesting
