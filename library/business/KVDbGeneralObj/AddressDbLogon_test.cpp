// Log-on to the address database on local files: the preloaded key lists under the wait form,
// the configuration manager, the logged-on user's texts and privileges, the forms log, and
// the user kept across a database reset.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/ConfigManagerTestSupport.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVFormsUtil/FormsUtilTestSupport.h"
#include "KVFormsUtil/ShowWaitForm.h"
#include "KVFormsUtil/TApplicationFormUtil.h"
#include "KVGeneralBaseForm/DataEntryRights.h"
#include "KVGeneralBaseForm/FormsLog.h"
#include "Platform/Exception.h"
#include "PlatformTesting/TempDir.h"

namespace {

using namespace KVDbGeneralObjTesting;
using KVDbGeneralObj::TAddressDb;
using KVDbGeneralObj::TCoreConfigManager;

// What happened to the wait forms: every caption and place in order, and whether the last
// form was freed.
struct TWaitRecord {
  std::vector<std::string> Steps;
  int Shown = 0;
  int Freed = 0;
};

class TRecordedWaitForm : public KVFormsUtil::TWaitFormRef {
 public:
  TRecordedWaitForm(TWaitRecord& Record, const Platform::UnicodeString& Caption)
      : FRecord(Record), FCaption(Caption) {
    ++FRecord.Shown;
    FRecord.Steps.push_back("show " + Platform::UnicodeToUtf8(Caption));
  }
  ~TRecordedWaitForm() override { ++FRecord.Freed; }
  Platform::UnicodeString Caption() const override { return FCaption; }
  void SetCaption(const Platform::UnicodeString& ACaption) override {
    FCaption = ACaption;
    FRecord.Steps.push_back(Platform::UnicodeToUtf8(ACaption));
  }
  void SetPosition(int ALeft, int ATop) override {
    FRecord.Steps.push_back("at " + std::to_string(ALeft) + "," + std::to_string(ATop));
  }

 private:
  TWaitRecord& FRecord;
  Platform::UnicodeString FCaption;
};

class AddressDbLogon : public ConfigManagerTest {
 protected:
  void SetUp() override {
    ConfigManagerTest::SetUp();
    // The address database answers for itself.
    KVDbGeneralObj::InstallAddressDbSettings(nullptr);
    Db.reset();
    Book = OpenBook("Book");
    KVFormsUtil::InstallFormsHost(&Host);
    KVFormsUtil::SetWaitFormEntry(
        [this](const Platform::UnicodeString& Caption, KVFormsUtil::TFormRef*) {
          return std::make_unique<TRecordedWaitForm>(Waits, Caption);
        });
  }
  void TearDown() override {
    KVFormsUtil::SetWaitFormEntry(nullptr);
    KVFormsUtil::InstallFormsHost(nullptr);
    KVGeneralBaseForm::ResetFormsLog();
    Book.reset();
    ConfigManagerTest::TearDown();
  }

  std::unique_ptr<TAddressDb> OpenBook(const std::string& Name) {
    auto AddressDb = std::make_unique<TAddressDb>();
    AddressDb->Create(AnsiString(Base(Name).c_str()), Sharevault::DbCreate, "", "", 0, false);
    AddressDb->DefaultAdminUserName = "admin";
    AddressDb->DefaultAdminInitialPassword = "Initial-1";
    return AddressDb;
  }

  std::string LogText() { return PlatformTesting::ReadFileBytes(Base("Book") + ".log"); }
  static bool Contains(const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
  }

  // The application's windows as far as a log-on sees them: the events it lets through run
  // Host.Hook.
  KVFormsUtil::Testing::TWindowlessHost Host;
  TWaitRecord Waits;
  std::unique_ptr<TAddressDb> Book;
};

TEST_F(AddressDbLogon, LoadsTheKeyListsUnderTheWaitFormThenLogsOn) {
  EXPECT_EQ(S(Book->CurrentUserName()), "Non User");
  EXPECT_FALSE(Book->GetValidLogIn());
  ASSERT_TRUE(Book->Logon("Admin", "Initial-1"));

  std::vector<std::string> Expected = {"show Please Wait", "at 5,5"};
  for (int Count = 35; Count >= 1; --Count)
    Expected.push_back("Please Wait :: " + std::to_string(Count));
  EXPECT_EQ(Waits.Steps, Expected);
  EXPECT_EQ(Waits.Freed, 1);
  // Events ran once as the form came up and once before each list.
  EXPECT_EQ(Host.Pumps, 1 + 35);
  EXPECT_EQ(Ui.Cursor->Depth(), 0);
  EXPECT_EQ(Ui.Cursor->Deepest(), 1);
  // The address index's list is in memory.
  EXPECT_NE(Book->SupIndex(Sharevault::idx0), nullptr);

  EXPECT_TRUE(Contains(LogText(), "Initiating Config Object"));
  EXPECT_TRUE(Book->GetValidLogIn());
  EXPECT_EQ(S(Book->CurrentUserName()), "ADMIN");
  EXPECT_EQ(Book->CurrentDbPrivilages(), 0xFFFFFFFFu);
  ASSERT_NE(Book->CurrentUserConfig(), nullptr);
  EXPECT_FALSE(Book->DatabaseIsSlow);
  EXPECT_EQ(Book->InitializationTime(), 0.0);  // the test's clock stands still

  // The user's last import names.
  EXPECT_EQ(S(Book->SavedNameHeader()), "");
  Book->CurrentUserConfig()->FLastDataHeadersName = "Members";
  Book->CurrentUserConfig()->FLastDataExampleName = "members.csv";
  EXPECT_EQ(S(Book->SavedNameHeader()), "Members");
  EXPECT_EQ(S(Book->SavedNameExampleTxt()), "members.csv");

  // A wrong password leaves no user; a second log-on finds the same manager.
  TCoreConfigManager* Manager = Book->GetConfigurationObj();
  EXPECT_FALSE(Book->Logon("admin", "wrong"));
  EXPECT_EQ(Book->GetConfigurationObj(), Manager);
  EXPECT_FALSE(Book->GetValidLogIn());
  EXPECT_EQ(S(Book->CurrentUserName()), "No Log In");
  EXPECT_EQ(Book->CurrentDbPrivilages(), 0u);
  EXPECT_EQ(S(Book->SavedNameHeader()), "");
}

TEST_F(AddressDbLogon, WithoutPreloadNoWaitFormIsShown) {
  Book->SupressIndexPreLoad = true;
  EXPECT_TRUE(Book->Logon("admin", "Initial-1"));
  EXPECT_EQ(Waits.Shown, 0);
  EXPECT_EQ(Host.Pumps, 0);
  EXPECT_EQ(Ui.Cursor->Deepest(), 0);
}

TEST_F(AddressDbLogon, WithoutAConfiguredAdministratorLogOnFails) {
  Book->DefaultAdminUserName = AnsiString();
  Book->DefaultAdminInitialPassword = AnsiString();
  EXPECT_FALSE(Book->Logon("admin", "Initial-1"));
  EXPECT_TRUE(Contains(LogText(), "Default administrator not configured"));
  EXPECT_FALSE(Book->GetValidLogIn());
  // The manager exists, but holds no user.
  ASSERT_NE(Book->GetConfigurationObj(), nullptr);
  EXPECT_EQ(Book->GetConfigurationObj()->UserNameList()->Count(), 0);
}

// A failure while the lists load takes the wait form and the wait cursor away as well; the
// next log-on runs normally.
TEST_F(AddressDbLogon, AFailureOnTheWayUndoesTheWaitFormAndCursor) {
  Host.Hook = [this] {
    if (Host.Pumps == 4) throw Platform::Exception("window event failed");
  };
  EXPECT_EQ(MessageOf([&] { Book->Logon("admin", "Initial-1"); }), "window event failed");
  EXPECT_EQ(Waits.Shown, 1);
  EXPECT_EQ(Waits.Freed, 1);
  EXPECT_EQ(Ui.Cursor->Depth(), 0);
  Host.Hook = nullptr;
  EXPECT_TRUE(Book->Logon("admin", "Initial-1"));
  EXPECT_EQ(Waits.Freed, 2);
}

TEST_F(AddressDbLogon, ALogOnAskedForByAWindowEventMeanwhileIsRefused) {
  std::vector<bool> Inner;
  Host.Hook = [&] { Inner.push_back(Book->Logon("admin", "Initial-1")); };
  EXPECT_TRUE(Book->Logon("admin", "Initial-1"));
  ASSERT_EQ(Inner.size(), 36u);
  for (bool Answer : Inner) EXPECT_FALSE(Answer);
  EXPECT_EQ(Waits.Shown, 1);
  EXPECT_TRUE(Book->GetValidLogIn());
}

TEST_F(AddressDbLogon, ASlowFirstLoadOfTheManagerMarksTheDatabaseSlow) {
  Book->SupressIndexPreLoad = true;
  // Every reading of the clock is a second later.
  Platform::SetClock([this] { return FNow += 1.0 / (24 * 60 * 60); });
  EXPECT_TRUE(Book->Logon("admin", "Initial-1"));
  EXPECT_TRUE(Book->DatabaseIsSlow);
  EXPECT_GE(Book->InitializationTime(), 1.0 / (24 * 60 * 60));
  EXPECT_FALSE(Book->CheckDbAccessSpeed(false));
  // Only the first load is timed.
  const Platform::TDateTime First = Book->InitializationTime();
  Book->DatabaseIsSlow = false;
  EXPECT_TRUE(Book->Logon("admin", "Initial-1"));
  EXPECT_FALSE(Book->DatabaseIsSlow);
  EXPECT_EQ(Book->InitializationTime(), First);
}

TEST_F(AddressDbLogon, TheOneManagerIsFoundWhereverTheWalkStood) {
  // Not open: no manager.
  TAddressDb Closed;
  EXPECT_EQ(Closed.GetConfigurationObj(), nullptr);

  TCoreConfigManager* Manager = Book->GetConfigurationObj();
  ASSERT_NE(Manager, nullptr);
  const std::int32_t Number = Manager->index();
  EXPECT_EQ(MessageOf([&] { Book->NewConfigurationObj(); }), "Cannot have two Configs");
  // Another manager behind it, the cache dropped and the walk left standing past the first.
  ASSERT_TRUE(Book->WriteIndexedObject(new TCoreConfigManager(nullptr, nullptr)));
  Book->ResetDb();
  Book->NextPrevObjectByClass(TCoreConfigManager::ClassRef(), false, true, true);
  Book->ResetDb();
  EXPECT_EQ(Book->GetConfigurationObj()->index(), Number);
  // Reopened, the database finds the same one and makes none.
  Book.reset();
  Book = std::make_unique<TAddressDb>();
  Book->Create(AnsiString(Base("Book").c_str()), Sharevault::DbOpenReadWrite, "", "", 0, false);
  const std::int32_t Objects = Book->TotalObjectsInDb();
  EXPECT_EQ(Book->GetConfigurationObj()->index(), Number);
  EXPECT_EQ(Book->TotalObjectsInDb(), Objects);
}

TEST_F(AddressDbLogon, AResetKeepsTheLoggedOnUser) {
  Book->SupressIndexPreLoad = true;
  ASSERT_TRUE(Book->Logon("admin", "Initial-1"));
  TCoreConfigManager* Before = Book->GetConfigurationObj();
  ASSERT_NE(Before->CreateNewUser("clerk", "Clerk-1"), nullptr);
  ASSERT_TRUE(Book->Logon("clerk", "Clerk-1"));
  Book->PreResetDb();
  Book->ResetDb();
  EXPECT_TRUE(Book->GetValidLogIn());
  EXPECT_EQ(S(Book->CurrentUserName()), "CLERK");
  // A bulk update ends with a reset: the user stays logged on through it too.
  ASSERT_TRUE(Book->StartBulkUpDate());
  ASSERT_TRUE(Book->EndBulkUpDate());
  EXPECT_TRUE(Book->GetValidLogIn());
  EXPECT_EQ(S(Book->CurrentUserName()), "CLERK");
  // Without a user nobody is selected after the reset.
  EXPECT_FALSE(Book->Logon("clerk", "wrong"));
  Book->PreResetDb();
  Book->ResetDb();
  EXPECT_FALSE(Book->GetValidLogIn());
}

TEST_F(AddressDbLogon, AValidLogInWithTheLogFlagSwitchesTheFormsLogOn) {
  Book->SupressIndexPreLoad = true;
  ASSERT_TRUE(Book->Logon("admin", "Initial-1"));
  // Bit 0 of the manager's flags, as DefaultConfigFlags masks it.
  ASSERT_EQ(Book->GetConfigurationObj()->ConfigFlags(), 1u);
  EXPECT_TRUE(Book->GetValidLogIn());
  KVGeneralBaseForm::AppendFormsLogLine("TDlgAddressEdt", "first line");
  std::string Log = LogText();
  EXPECT_TRUE(Contains(Log, "User Name::ADMIN\r\nTDlgAddressEdt:first line\r\n")) << Log;

  // Flags without the bit: the log is off.
  Book->GetConfigurationObj()->SetConfigFlags(2);
  EXPECT_TRUE(Book->GetValidLogIn());
  KVGeneralBaseForm::AppendFormsLogLine("TDlgAddressEdt", "second line");
  EXPECT_FALSE(Contains(LogText(), "second line"));
  // No valid log-in: off as well.
  Book->GetConfigurationObj()->SetConfigFlags(1);
  EXPECT_FALSE(Book->Logon("admin", "wrong"));
  EXPECT_FALSE(Book->GetValidLogIn());
  KVGeneralBaseForm::AppendFormsLogLine("TDlgAddressEdt", "third line");
  EXPECT_FALSE(Contains(LogText(), "third line"));
}

TEST_F(AddressDbLogon, EditDialogsAskTheAddressDatabaseForPrivileges) {
  Book->SupressIndexPreLoad = true;
  KVGeneralBaseForm::TDataEntryRights& Rights = KVGeneralBaseForm::DataEntryRights();
  EXPECT_TRUE(Rights.IsAddressDatabase(Book.get()));
  EXPECT_EQ(Rights.CurrentPrivilages(Book.get()), 0u);
  ASSERT_TRUE(Book->Logon("admin", "Initial-1"));
  EXPECT_EQ(Rights.CurrentPrivilages(Book.get()), 0xFFFFFFFFu);
  TKVConfigBaseObj* Clerk = Book->GetConfigurationObj()->CreateNewUser("clerk", "Clerk-1");
  ASSERT_NE(Clerk, nullptr);
  ASSERT_TRUE(Clerk->ModifyPrivilages(KVDbGeneralObj::PrivDataEntry, Book->CurrentUserConfig()));
  ASSERT_TRUE(Clerk->SaveToDb());
  ASSERT_TRUE(Book->Logon("clerk", "Clerk-1"));
  EXPECT_EQ(Rights.CurrentPrivilages(Book.get()), KVDbGeneralObj::PrivDataEntry);
  // Any other database is not restricted by users.
  Sharevault::TKVMultiUserDBObjectFile Plain;
  Plain.Open(AnsiString(Base("plain").c_str()), Sharevault::DbCreate);
  EXPECT_FALSE(Rights.IsAddressDatabase(&Plain));
}

TEST_F(AddressDbLogon, AddressCaptionsCarryTheConfiguredLabels) {
  const std::string Short = " Street Name | St/Av|Suburb/PostCode | House # | Location/Building ";
  TCoreConfigManager* Manager = Book->GetConfigurationObj();
  Manager->AddressAlt1LabelValue = "Accommodation-Type";
  Manager->AddressAlt2LabelValue = "Status!";
  EXPECT_EQ(S(TKVDbAddressOnly::HeaderStreetAddress()),
            Short + "| Residents |Accommodation Type|Status |Notes");
  KVDbGeneralObj::AddressAlt1Values = {"Unit", "No Details Loaded"};
  TKVDbAddressOnly Address(nullptr, nullptr);
  Address.SetAddressAlt1Value("Unit");
  EXPECT_EQ(S(Address.AltValue1AsCaption()), "Accommodation Type::Unit");
  EXPECT_EQ(S(Address.AltValue2AsCaption()), "");
  Address.SetAddressAlt1Value("No Details Loaded");
  EXPECT_EQ(S(Address.AltValue1AsCaption()), "");
  // Without a global address database: no labels.
  Address.SetAddressAlt1Value("Unit");
  Book.reset();
  EXPECT_EQ(S(TKVDbAddressOnly::HeaderStreetAddress()), Short + "| Residents ");
  EXPECT_EQ(S(Address.AltValue1AsCaption()), "Unit");
}

TEST_F(AddressDbLogon, ApplicationHooks) {
  UiSeam::GridModel Grid(3, 2);
  EXPECT_EQ(MessageOf([&] { Book->ProcessGridData(Grid, false, true); }),
            "Need to Populate ProcessGridData");
  EXPECT_EQ(MessageOf([&] { Book->ShowServerLogFile(); }), "No Server Log Available");
}

// A database opened read-only cannot store the manager or the city table it would make: the
// raise reaches the caller, nothing is cached, and the object that could not be stored is
// freed rather than left behind (the sanitizer build reports a leak otherwise).
TEST_F(AddressDbLogon, AManagerOrCityTableThatCannotBeStoredIsFreed) {
  Book.reset();
  auto ReadOnly = std::make_unique<TAddressDb>();
  ReadOnly->Create(AnsiString(Base("Book").c_str()), Sharevault::DbOpenReadOnly, "", "", 0, false);
  ReadOnly->DefaultAdminUserName = "admin";
  ReadOnly->DefaultAdminInitialPassword = "Initial-1";
  ReadOnly->SupressIndexPreLoad = true;
  EXPECT_THROW(ReadOnly->Logon("admin", "Initial-1"), std::exception);
  EXPECT_EQ(ReadOnly->CachedConfigurationObj(), nullptr);
  EXPECT_THROW(ReadOnly->GetCoreAddressObj(), std::exception);
}

}  // namespace
