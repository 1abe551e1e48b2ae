// The address database (KVDbGeneralObj's TAddressDb) through the relayhost program: clients
// over TCP and over the HTTP gateway log on, and the log-on is recorded in the database.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVDbGeneralObj/KVDbGeneralObjUnit.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVProcCl/SpecialFolders.h"
#include "KvDbGeneralBaseObjs/KvDbGeneralBaseObjsUnit.h"
#include "PlatformTesting/ChildProcess.h"
#include "Relayhost/HostTestSupport.h"
#include "Sharevault/EngineConfig.h"
#include "UiSeam/UiServices.h"

namespace {

using Bytewell::AnsiString;
using KVDbGeneralObj::TAddressDb;
using KVDbGeneralObj::TKVDbAddressOnly;

class AddressDbRemote : public RelayhostTesting::RemoteClientTest {
 protected:
  void SetUp() override {
    // The business layer sets the data version the host's set-up would otherwise set.
    KvDbGeneralBaseObjs::KvDbGeneralBaseObjsStartUp();
    RemoteClientTest::SetUp();
    KVDbGeneralObj::KVDbGeneralObjStartUp();
    Sharevault::EngineConfig().PasswordIterations = 1;
    Ui = UiSeam::InstallHeadlessUi();
    // The served address book, made on its files before the server starts.
    {
      TAddressDb Made;
      Made.Create(AnsiString((Served() + "/Book").c_str()), Sharevault::DbCreate, "", "", 0, false);
      Made.GetCoreAddressObj()->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0);
    }
    PlatformTesting::WriteFileBytes(Vsa(),
                                    "[AUTHORIZE]\nTESTCLIENT01=\n127.0.0.1=\n"
                                    "[DATABASES]\nBOOK=\n"
                                    "[BOOK]\nTESTCLIENT01=\n127.0.0.1=\n");
    Server = StartProgramWithGateway();
  }
  void TearDown() override {
    Server.reset();
    KVDbGeneralObj::KVDbGeneralObjShutDown();
    RemoteClientTest::TearDown();
  }

  // The address book through the server, by TCP or through the gateway; the administrator
  // configured as the application would.
  std::unique_ptr<TAddressDb> OpenRemote(bool Http) {
    auto Book = std::make_unique<TAddressDb>();
    Book->SetPersonality(AnsiString(RelayhostTesting::ClientPersonality));
    Book->DefaultAdminUserName = "admin";
    Book->DefaultAdminInitialPassword = "Initial-1";
    Book->SupressMandatoryCheck = true;
    if (Http) {
      Book->Create("Book.VDB", Sharevault::DbOpenReadWrite, "", AnsiString(GatewayUrl().c_str()), 0,
                   true);
    } else {
      Book->Create("Book.VDB", Sharevault::DbOpenReadWrite, "", "127.0.0.1", Port, false);
    }
    EXPECT_TRUE(Book->Opened());
    return Book;
  }

  struct TSearch {
    bool Found = false;
    int Rows = 0;
    std::string Suburb;
    std::int32_t Number = 0;
  };
  static TSearch Search(TAddressDb& Book, const char* Typed) {
    AnsiString Line = Typed, No, Name, Type;
    int Matched = 0, Best = 0;
    Rowmill::TTwoDArrayOfAnsiString Rows;
    Rowmill::TArrayofInteger Numbers;
    TSearch R;
    R.Found = Book.SearchAddresses(Sharevault::idx0, 0, Line, No, Name, Type, Matched, Best, Rows,
                                   Numbers, "");
    R.Rows = Rows.Length();
    if (R.Rows > 0) {
      R.Suburb = Rows[Best][2].ToStdString();
      R.Number = Numbers[Best];
    }
    return R;
  }

  std::unique_ptr<PlatformTesting::TProgramUnderTest> Server;
  UiSeam::THeadlessUi Ui{};
};

TEST_F(AddressDbRemote, ALogOnThroughTheServerRecordsIt) {
  {
    std::unique_ptr<TAddressDb> ByTcp = OpenRemote(false);
    ASSERT_TRUE(ByTcp->Logon("Admin", "Initial-1"));
    EXPECT_TRUE(ByTcp->GetValidLogIn());
    EXPECT_EQ(ByTcp->CurrentUserName().ToStdString(), "ADMIN");
    // Names taken from the server's database name, not from a local file.
    EXPECT_EQ(ByTcp->FormsLogfileName().ToStdString(),
              Platform::UnicodeToUtf8(KVProcCl::MyDocumentsFolder()) + "/Velmor Db Logs/Book.log");
    EXPECT_EQ(ByTcp->DefaultBackupFileName().ToStdString().rfind("Book-Backup-", 0), 0u);
    EXPECT_FALSE(ByTcp->Logon("admin", "wrong"));
  }
  // On the server's files: the manager says where the last log-on came through.
  TAddressDb Local;
  Local.Create(AnsiString((Served() + "/Book").c_str()), Sharevault::DbOpenReadWrite, "", "", 0,
               false);
  KVDbGeneralObj::TCoreConfigManager* Manager = Local.GetConfigurationObj();
  ASSERT_NE(Manager, nullptr);
  EXPECT_EQ(Manager->DbFileFrmRemote().ToStdString(), "Book.VDB");
  EXPECT_EQ(Manager->RemoteDbServerName().ToStdString(), "127.0.0.1");
  EXPECT_EQ(Manager->RemoteDbServerPort(), Port);
}

// The editor is the user's ($VISUAL, started with the file as its one argument, through no
// shell): here a script that copies what it is given.
TEST_F(AddressDbRemote, TheServerLogsCopyGoesToTheEditor) {
  const std::string Seen = Dir.File("seen.log");
  const std::string Editor = Dir.File("editor.sh");
  PlatformTesting::WriteFileBytes(
      Editor, "#!/bin/sh\ncp \"$1\" \"$1.part\" && mv \"$1.part\" \"" + Seen + "\"\n");
  std::filesystem::permissions(Editor, std::filesystem::perms::owner_all);
  setenv("VISUAL", Editor.c_str(), 1);
  UiSeam::Ui().Editor = std::make_unique<UiSeam::SystemEditorLauncher>();
  {
    TAddressDb Local;
    Local.Create(AnsiString((Served() + "/Book").c_str()), Sharevault::DbOpenReadWrite, "", "", 0,
                 false);
    Local.LogAMessage("a line only the server's log holds");
  }
  std::unique_ptr<TAddressDb> ByTcp = OpenRemote(false);
  ByTcp->ShowServerLogFile();
  // The editor runs on its own; its copy appears once it has run.
  for (int Tries = 0; Tries < 600 && !std::filesystem::exists(Seen); ++Tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string Copy = PlatformTesting::ReadFileBytes(Seen);
  EXPECT_NE(Copy.find("a line only the server's log holds"), std::string::npos) << Copy;
}

TEST_F(AddressDbRemote, AnAddressOneClientAddsTheOtherFindsAfterItsListRefresh) {
  std::unique_ptr<TAddressDb> ByHttp = OpenRemote(true);
  ASSERT_TRUE(ByHttp->Logon("admin", "Initial-1"));
  EXPECT_EQ(Search(*ByHttp, "5 NEW ST").Rows, 0);

  // Another client, in a process of its own, over TCP.
  PlatformTesting::TChildProcess Other([this](PlatformTesting::TChildProcess& Self) {
    std::unique_ptr<TAddressDb> ByTcp = OpenRemote(false);
    if (!ByTcp->Logon("admin", "Initial-1")) return 2;
    TKVDbAddressOnly* Added = ByTcp->FindCreateAddress(Sharevault::idx0, "5 New Street",
                                                       "Smalltown", "", "QLD", "AUSTRALIA");
    Self.Signal();
    return Added != nullptr && Added->CityIndex() == 1 ? 0 : 1;
  });
  Other.WaitForSignal();
  ASSERT_EQ(Other.Wait(), 0);

  ByHttp->SecondaryIndexStringList(Sharevault::idx0, true);
  const TSearch Found = Search(*ByHttp, "5 NEW ST");
  EXPECT_TRUE(Found.Found);
  ASSERT_EQ(Found.Rows, 1);
  EXPECT_EQ(Found.Suburb, "SMALLTOWN, 4000");
  auto* Address = dynamic_cast<TKVDbAddressOnly*>(ByHttp->ReadFileObjectByIndex(Found.Number));
  ASSERT_NE(Address, nullptr);
  EXPECT_EQ(Address->StrName().ToStdString(), "NEW");
}

}  // namespace
