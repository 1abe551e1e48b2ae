// Users and log-on through the configuration manager, on a database.

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KVDbGeneralObj/ConfigManagerTestSupport.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TKvDbNmAddFormSvObj.h"
#include "KVDbGeneralObj/UserNameCoding.h"
#include "KvDbGeneralBaseObjs/DbMessageDlg.h"

namespace {

using namespace KVDbGeneralObjTesting;
using ::testing::HasSubstr;

// Compared whole with the text the message dialog was asked to show, so spacing, capitals and full
// stops count as well as the words.
const char16_t* const FirstQuestion =
    u"This Software Version has a later Mandatory Update Status to that of previously used "
    u"software. If you continue all other users will need to be updated to this version. Do "
    u"You wish to Continue?";
const char16_t* const SecondQuestion =
    u"You must update all other computers. Do you want to Change your mind?";
// Also compared whole with the error raised at log-on; the two spaces after "Please" are part of
// the text.
const char* const LockOut =
    "The database has been modified by later software and can no longer allow this software "
    "access. Please  update your software";

TEST_F(ConfigManagerTest, WithoutAConfiguredAdministratorNoUserIsMadeAndLogOnFails) {
  TCoreConfigManager* Manager = StoreManager();
  // The failed log-on must leave no trace: the counts below stay at 0, so no half-made user is
  // stored or listed.
  EXPECT_FALSE(Manager->Logon("admin", "anything"));
  EXPECT_EQ(Manager->StoredUserList().Count(), 0);
  EXPECT_EQ(Manager->GetUserNameList()->Count(), 0);
  EXPECT_FALSE(Manager->ValidLogIn());
  EXPECT_EQ(S(Manager->CurrentUserName()), "No Log In");
  EXPECT_THAT(PlatformTesting::ReadFileBytes(Base() + ".log"),
              HasSubstr("Default administrator not configured"));
  // The first user then made gets every privilege; the next does not.
  TKVConfigBaseObj* First = Manager->CreateNewUser("jane", "pw-1");
  ASSERT_NE(First, nullptr);
  // All 32 bits are set. The privileges come from being the first user in an empty list, not from
  // the name, which is why other tests here make "boss" before anyone else.
  EXPECT_EQ(First->Privilages(), 0xFFFFFFFFu);
  TKVConfigBaseObj* Second = Manager->CreateNewUser("joe", "pw-2");
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->Privilages(), 0u);
}

// A default administrator is made only with both its name and its initial password: a name
// alone would be an account that logs on with the empty password.
TEST_F(ConfigManagerTest, AnAdministratorIsMadeOnlyWithBothNameAndInitialPassword) {
  // Each row leaves out one half of the setting: first the password, then the name.
  const struct {
    const char* Name;
    const char* Password;
  } HalfConfigured[] = {{"admin", ""}, {"", "Initial-1"}};
  for (const auto& Case : HalfConfigured) {
    Settings.AdminName = Case.Name;
    Settings.AdminPassword = Case.Password;
    TCoreConfigManager* Manager = StoreManager();
    EXPECT_FALSE(Manager->Logon(Case.Name, Case.Password)) << Case.Name << "/" << Case.Password;
    // In the first round this repeats the configured name with its empty password; in the second
    // it tries a name that was never configured.
    EXPECT_FALSE(Manager->Logon("admin", ""));
    EXPECT_EQ(Manager->StoredUserList().Count(), 0) << Case.Name << "/" << Case.Password;
    EXPECT_EQ(Manager->GetUserNameList()->Count(), 0);
  }
  EXPECT_THAT(PlatformTesting::ReadFileBytes(Base() + ".log"),
              HasSubstr("Default administrator not configured"));
}

// An empty password is "no password set": no log-on matches it, whether the user was made
// with it or forced to it, and the first password set afterwards needs no current one.
TEST_F(ConfigManagerTest, AnEmptyPasswordIsNoneSetAndNeverLogsOn) {
  TCoreConfigManager* Manager = StoreManager();
  // Boss is made first and so holds every privilege, which the ForcePassword call further down
  // needs. With the two users swapped, that call would be refused.
  TKVConfigBaseObj* Boss = Manager->CreateNewUser("boss", "b");
  TKVConfigBaseObj* South = Manager->CreateNewUser("south", "");
  ASSERT_NE(South, nullptr);
  EXPECT_TRUE(South->EncodedPassword().IsEmpty());
  EXPECT_FALSE(Manager->Logon("south", ""));
  EXPECT_FALSE(Manager->Logon("south", "anything"));
  // The empty current password is accepted only because none is set. Once a password is set, a
  // wrong current one raises an error, as PasswordsChangeOnlyWithTheCurrentOne shows.
  EXPECT_TRUE(South->SetPassword("", "s-1"));
  EXPECT_TRUE(Manager->Logon("south", "s-1"));
  // The arguments are the new name, the new password and the user who forces the change. The empty
  // password takes "s-1" away again and puts the record back to having none set.
  EXPECT_TRUE(South->ForcePassword("", "", Boss));
  EXPECT_TRUE(South->EncodedPassword().IsEmpty());
  EXPECT_FALSE(Manager->Logon("south", ""));
}

TEST_F(ConfigManagerTest, TheConfiguredAdministratorIsMadeAtLogOnWithEveryPrivilege) {
  ConfigureAdministrator();
  TCoreConfigManager* Manager = StoreManager();
  // Log-on itself makes the administrator here, as the stored manager starts without users. The
  // name is given in small letters and comes back as "ADMIN"; the password has to match in case
  // too, as the next test shows.
  EXPECT_TRUE(Manager->Logon("admin", "Initial-1"));  // any case
  ASSERT_TRUE(Manager->ValidLogIn());
  EXPECT_EQ(S(Manager->CurrentUserName()), "ADMIN");
  EXPECT_EQ(Manager->CurrentPrivilages(), 0xFFFFFFFFu);
  TKVConfigBaseObj* Admin = Manager->CurrentUserConfig();
  // Its name coded with its own number's key word; its password hashed, never kept as is.
  EXPECT_EQ(S(Admin->CodedUserName()),
            S(KVDbGeneralObj::CodeName("ADMIN", KVDbGeneralObj::ObjectKeyWord(Admin->index()))));
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the text begins with this prefix.
  EXPECT_EQ(S(Admin->EncodedPassword()).rfind("$pbkdf2-sha256$1$", 0), 0u);
  EXPECT_EQ(S(Admin->EncodedPassword()).find("Initial-1"), std::string::npos);

  // Read by another database object: the same user list and the same check.
  auto Other = OpenDb(Sharevault::DbOpenReadWrite);
  auto* Again = dynamic_cast<TCoreConfigManager*>(Other->ReadFileObjectByIndex(Manager->index()));
  ASSERT_NE(Again, nullptr);
  EXPECT_TRUE(Again->Logon("ADMIN", "Initial-1"));
  // Still one user: the second log-on found the stored administrator and did not make another.
  EXPECT_EQ(Again->StoredUserList().Count(), 1);
}

TEST_F(ConfigManagerTest, AWrongPasswordLeavesNoCurrentUser) {
  ConfigureAdministrator();
  TCoreConfigManager* Manager = StoreManager();
  ASSERT_TRUE(Manager->Logon("admin", "Initial-1"));
  // Kept in a variable because CurrentUserConfig gives null after the failed log-on, while the
  // user's own Validated flag still has to be checked.
  TKVConfigBaseObj* Admin = Manager->CurrentUserConfig();
  EXPECT_FALSE(Manager->Logon("admin", "initial-1"));
  EXPECT_EQ(Manager->CurrentUserConfig(), nullptr);
  EXPECT_FALSE(Admin->Validated());
  EXPECT_EQ(Manager->CurrentPrivilages(), 0u);
  EXPECT_FALSE(Manager->Logon("nobody", "Initial-1"));
  EXPECT_EQ(Manager->CurrentUserConfig(), nullptr);
}

TEST_F(ConfigManagerTest, NamesAreRefusedWhenTakenOrTooLongAndNothingIsStored) {
  ConfigureAdministrator();
  TCoreConfigManager* Manager = StoreManager();
  ASSERT_TRUE(Manager->Logon("admin", "Initial-1"));
  // Counted after the log-on, since that stores the administrator as an object of its own.
  // Counting earlier would make the comparison below fail without any refused name being stored.
  const int Objects = Db->TotalObjectsInDb();
  EXPECT_EQ(MessageOf([&] { Manager->CreateNewUser("admin", "x"); }), "User ADMIN Already Exists");
  // 256 bytes is one more than the longest name allowed; the 255 bytes tried further down are
  // accepted.
  EXPECT_EQ(MessageOf([&] { Manager->CreateNewUser(AnsiString(std::string(256, 'n')), "x"); }),
            "User Name too long");
  EXPECT_EQ(Db->TotalObjectsInDb(), Objects);
  EXPECT_EQ(Manager->StoredUserList().Count(), 1);
  // 255 bytes still code and list back.
  const std::string Longest(255, 'N');
  ASSERT_NE(Manager->CreateNewUser(AnsiString(Longest), "x"), nullptr);
  // The name is made of capital N because names are kept in capitals, so the text to look for is
  // the same as the one passed in.
  EXPECT_GE(Manager->GetUserNameList()->IndexOf(Platform::UnicodeString(AnsiString(Longest))), 0);
}

TEST_F(ConfigManagerTest, AnOverlongStoredNameIsListedUnderTheEmptyName) {
  TCoreConfigManager* Manager = StoreManager();
  ASSERT_NE(Manager->CreateNewUser("jane", "pw"), nullptr);
  // A list written elsewhere before names were held to 255 bytes.
  Manager->StoredUserList().AddObject(Platform::UnicodeString(AnsiString(std::string(300, 'x'))),
                                      Tallyrack::TKVItemValue::FromInteger(40));
  // An entry whose number is 0 is left out of the name list: three entries are stored, but only
  // two are listed below.
  Manager->StoredUserList().AddObject(u"skipped", Tallyrack::TKVItemValue::FromInteger(0));
  ASSERT_TRUE(Manager->SaveToDb());
  auto Other = OpenDb(Sharevault::DbOpenReadWrite);
  auto* Again = dynamic_cast<TCoreConfigManager*>(Other->ReadFileObjectByIndex(Manager->index()));
  Tallyrack::TKVStringPtrList* Names = Again->GetUserNameList();
  ASSERT_EQ(Names->Count(), 2);
  // The overlong name is not dropped: it is listed as an empty text that still carries its number,
  // 40, so the entry can be traced to its object. It comes ahead of JANE although jane was added
  // first.
  EXPECT_EQ(Names->Get(0), u"");
  EXPECT_EQ(Names->GetItemPointer(0).AsInteger(), 40);
  EXPECT_EQ(Names->Get(1), u"JANE");
}

TEST_F(ConfigManagerTest, PasswordsChangeOnlyWithTheCurrentOne) {
  TCoreConfigManager* Manager = StoreManager();
  TKVConfigBaseObj* Jane = Manager->CreateNewUser("jane", "old");
  ASSERT_NE(Jane, nullptr);
  // SetPassword raises an error on a wrong current password, while ResetPassword below answers
  // false. Callers have to handle the two differently.
  EXPECT_EQ(MessageOf([&] { Jane->SetPassword("wrong", "new"); }), "Current Password is not valid");
  EXPECT_TRUE(Manager->Logon("jane", "old"));
  EXPECT_FALSE(Manager->ResetPassword("jane", "wrong", "new"));
  // The clock is moved on before the change, so PwDate can equal FNow only if the change itself
  // set it. Otherwise the date from when jane was made would pass as well.
  FNow += 1;
  EXPECT_TRUE(Manager->ResetPassword("jane", "old", "new"));
  EXPECT_EQ(Jane->PwDate(), FNow);
  EXPECT_FALSE(Manager->Logon("jane", "old"));
  EXPECT_TRUE(Manager->Logon("jane", "new"));

  // A record without a password set never validates, not even the empty password.
  TKVConfigBaseObj Unset(nullptr, nullptr);
  EXPECT_FALSE(Unset.Validate(""));
  EXPECT_FALSE(Unset.SetPassword("", "x"));  // not stored: nothing set
  EXPECT_EQ(MessageOf([&] { Unset.Username(); }), "Boo Hoo");
  EXPECT_EQ(MessageOf([&] { Unset.CodedUserName(); }), "Must be Stored here");
}

TEST_F(ConfigManagerTest, ForcingAPasswordNeedsTheRightAndAnotherUser) {
  TCoreConfigManager* Manager = StoreManager();
  TKVConfigBaseObj* Admin = Manager->CreateNewUser("boss", "b");  // every privilege
  TKVConfigBaseObj* Clerk = Manager->CreateNewUser("clerk", "c");
  TKVConfigBaseObj* Other = Manager->CreateNewUser("other", "o");
  // Without a user who forces the change, the answer is false. A user without the right, or one
  // forcing itself, raises an error instead.
  EXPECT_FALSE(Clerk->ForcePassword("", "x", nullptr));
  EXPECT_EQ(MessageOf([&] { Other->ForcePassword("", "x", Clerk); }),
            "No Privilage to Force Password Change");
  // Boss holds every privilege, so the refusal comes only from the user being the same on both
  // sides.
  EXPECT_EQ(MessageOf([&] { Admin->ForcePassword("", "x", Admin); }),
            "Cannot Force Password Change to Self");
  EXPECT_TRUE(Clerk->ForcePassword("", "forced", Admin));
  EXPECT_TRUE(Manager->Logon("clerk", "forced"));

  EXPECT_EQ(MessageOf([&] { Admin->ModifyPrivilages(0, Admin); }),
            "You cannot change your own privilages");
  // A missing right answers false here, whereas changing one's own privileges raises an error.
  // Neither refused call may alter the value, which is still 0 before Admin sets it to 4.
  EXPECT_FALSE(Other->ModifyPrivilages(4, Clerk));  // the clerk cannot add users
  EXPECT_FALSE(Other->ModifyPrivilages(4, nullptr));
  EXPECT_EQ(Other->Privilages(), 0u);
  EXPECT_TRUE(Other->ModifyPrivilages(4, Admin));
  EXPECT_EQ(Other->Privilages(), 4u);
}

TEST_F(ConfigManagerTest, ARenameGoesThroughTheManagerOfTheAddressDatabase) {
  TCoreConfigManager* Manager = StoreManager();
  TKVConfigBaseObj* Admin = Manager->CreateNewUser("boss", "b");
  TKVConfigBaseObj* Clerk = Manager->CreateNewUser("clerk", "c");
  // Outside an address database the name stays.
  EXPECT_TRUE(Clerk->ForcePassword("typist", "c2", Admin));
  EXPECT_EQ(S(Clerk->Username()), "CLERK");
  // With these two settings the same call also renames: the user's name and the manager's list
  // change together, so "Typist" logs on and "clerk" no longer does.
  Settings.AddressDb = true;
  Settings.Manager = Manager;
  EXPECT_TRUE(Clerk->ForcePassword("typist", "c3", Admin));
  EXPECT_EQ(S(Clerk->Username()), "TYPIST");
  EXPECT_TRUE(Manager->Logon("Typist", "c3"));
  EXPECT_FALSE(Manager->Logon("clerk", "c3"));

  // A user the list does not hold.
  TKVConfigBaseObj* Stray = new TKVConfigBaseObj(nullptr, nullptr);
  Stray->SetUserName("stray");
  // Writing the record gives it a number and hands it over to Db, but it never passes through
  // CreateNewUser, so the manager's list has no entry for it.
  ASSERT_TRUE(Db->WriteIndexedObject(Stray));
  EXPECT_EQ(MessageOf([&] { Manager->RenameUser(Stray); }), "Object STRAY not found");
  // The raised error must not leave the manager's record locked by this database object, or others
  // would be kept from changing it.
  EXPECT_FALSE(Manager->IndexObj()->IsLockedBySelf());
}

TEST_F(ConfigManagerTest, ReselectingAUserNeedsNoPassword) {
  TCoreConfigManager* Manager = StoreManager();
  ASSERT_NE(Manager->CreateNewUser("jane", "pw"), nullptr);
  Manager->ReselectUser("jane");
  EXPECT_TRUE(Manager->ValidLogIn());
  EXPECT_EQ(S(Manager->CurrentUserName()), "JANE");
  // An unknown name clears the current user; jane does not stay selected.
  Manager->ReselectUser("nobody");
  EXPECT_FALSE(Manager->ValidLogIn());
}

TEST_F(ConfigManagerTest, TheMandatoryLevelPassesLocksOutOrAsksTwice) {
  ConfigureAdministrator();
  {
    // The outcome depends on the stored level: 21509 is this software's own and passes without a
    // question, 22000 is above data version 21900 and locks out, and 21000 is below 21509 and
    // brings up the questions of the next test.
    TCoreConfigManager* Manager = StoreManager();
    EXPECT_EQ(Manager->LastMandatorySoftware(), 21509);
    EXPECT_TRUE(Manager->Logon("admin", "Initial-1"));  // 21509 with data version 21900
    EXPECT_TRUE(Ui.Messages->Asked().empty());
  }
  {
    // A later program raised the level past this one's data version: locked out before any
    // user is looked at (no administrator is made).
    TCoreConfigManager* Manager = StoreManager();
    Manager->SetLastMandatorySoftware(22000);
    ASSERT_TRUE(Manager->SaveToDb());
    EXPECT_EQ(MessageOf([&] { Manager->Logon("admin", "Initial-1"); }), LockOut);
    EXPECT_EQ(Manager->StoredUserList().Count(), 0);
    // The level is checked on reading too: another database object cannot even load the saved
    // manager, and its message names both 21900 and 22000.
    auto Other = OpenDb(Sharevault::DbOpenReadWrite);
    EXPECT_THAT(MessageOf([&] { Other->ReadFileObjectByIndex(Manager->index()); }),
                HasSubstr("This current software DB version(21900) is not valid for the "
                          "database.Last Mandatory Software::22000"));
  }
}

TEST_F(ConfigManagerTest, AnOlderLevelIsRaisedOnlyOnYesThenNo) {
  ConfigureAdministrator();
  // The second question asks whether to change one's mind, so No is the answer that goes on. Only
  // Yes then No continues; Yes then Yes, No at once, and Yes then Cancel all stop the log-on.
  const struct {
    std::vector<int> Answers;
    // True means that the log-on raises an error, not that the level goes up: the level then stays
    // at 21000. When it is false, the level becomes 21509.
    bool Raised;
  } Cases[] = {
      {{UiSeam::idYes, UiSeam::idNo}, false},
      {{UiSeam::idYes, UiSeam::idYes}, true},
      {{UiSeam::idNo}, true},
      {{UiSeam::idYes, UiSeam::idCancel}, true},
  };
  for (const auto& Case : Cases) {
    // A fresh set of dialogs for each case, so that Asked starts empty and entries 0 and 1 belong
    // to this case alone.
    Ui = UiSeam::InstallHeadlessUi();
    for (int Answer : Case.Answers) Ui.Messages->Answer(Answer);
    TCoreConfigManager* Manager = StoreManager();
    Manager->SetLastMandatorySoftware(21000);
    ASSERT_TRUE(Manager->SaveToDb());
    const std::string Text = MessageOf([&] { Manager->Logon("admin", "Initial-1"); });
    if (Case.Raised) {
      EXPECT_EQ(Text, "User chose not to continue with this version on this database");
      EXPECT_EQ(Manager->LastMandatorySoftware(), 21000);
    } else {
      EXPECT_EQ(Text, "(nothing raised)");
      // Read back through another database object to show that the new level was saved and not
      // only changed in memory.
      auto Other = OpenDb(Sharevault::DbOpenReadWrite);
      auto* Again =
          dynamic_cast<TCoreConfigManager*>(Other->ReadFileObjectByIndex(Manager->index()));
      EXPECT_EQ(Again->LastMandatorySoftware(), 21509);
    }
    ASSERT_GE(Ui.Messages->Asked().size(), 1u);
    EXPECT_EQ(Ui.Messages->Asked()[0].Text, FirstQuestion);
    EXPECT_EQ(Ui.Messages->Asked()[0].Type, UiSeam::mtWarning);
    if (Case.Answers.size() > 1) {
      EXPECT_EQ(Ui.Messages->Asked()[1].Text, SecondQuestion);
      EXPECT_EQ(Ui.Messages->Asked()[1].Type, UiSeam::mtConfirmation);
    }
  }
  // The redirect answers 1 to both: neither Yes nor No.
  KvDbGeneralBaseObjs::DbMessageDlgRedirect() = [](const AnsiString&) {};
  TCoreConfigManager* Manager = StoreManager();
  Manager->SetLastMandatorySoftware(21000);
  EXPECT_EQ(MessageOf([&] { Manager->Logon("admin", "Initial-1"); }),
            "User chose not to continue with this version on this database");
  // The redirect is shared by the whole program, so it has to be taken out again, or the dialogs
  // of later tests would go to it.
  KvDbGeneralBaseObjs::DbMessageDlgRedirect() = nullptr;
  // A suppressed check only saves.
  Settings.AddressDb = true;
  Settings.Suppress = true;
  EXPECT_TRUE(Manager->Logon("admin", "Initial-1"));
  EXPECT_EQ(Manager->LastMandatorySoftware(), 21000);
}

TEST_F(ConfigManagerTest, ValueListsAsStringsAndCopiedFromATemplate) {
  TCoreConfigManager Template(nullptr, nullptr);
  Template.AddressAltType1TypeArray = Rowmill::TArrayOfAnsiStrings{"Hostel", "//Motel", "B"};
  Template.AddressAltType2TypeArray = Rowmill::TArrayOfAnsiStrings{"Booked"};
  Template.AddressAlt1LabelValue = "Stay";
  Template.AddressAlt2LabelValue = "State";
  TCoreConfigManager Manager(nullptr, nullptr);
  Manager.Assign(Template);
  EXPECT_EQ(Lines(Manager.AddressAltType1TypeArray),
            (std::vector<std::string>{"Hostel", "//Motel", "B"}));
  EXPECT_EQ(Lines(Manager.AddressAltType2TypeArray), (std::vector<std::string>{"Booked"}));
  EXPECT_EQ(S(Manager.AddressAlt2LabelValue), "State");
  // Changed after Assign on purpose: if the arrays were shared, the manager's entry would now read
  // "Changed".
  Template.AddressAltType2TypeArray[0] = "Changed";  // copies, not shared
  EXPECT_EQ(S(Manager.AddressAltType2TypeArray[0]), "Booked");

  Platform::TStrings* All = Manager.ArrayAsStrings(Manager.AddressAltType1TypeArray, false);
  EXPECT_EQ(All->Count(), 3);
  // With true, only entries in use are listed: "//Motel" and "B" are left out and "Hostel"
  // remains. The cast is needed to reach the number stored beside each text.
  auto* Active = dynamic_cast<Tallyrack::TKVStringPtrList*>(
      Manager.ArrayAsStrings(Manager.AddressAltType1TypeArray, true));
  ASSERT_EQ(Active->Count(), 1);
  EXPECT_EQ(Active->Get(0), u"Hostel");
  EXPECT_EQ(Active->GetItemPointer(0).AsInteger(), 0);
  EXPECT_EQ(Lines(Manager.DbConfigArray()), (std::vector<std::string>{"Log Errors"}));
  EXPECT_EQ(Lines(TKVConfigBaseObj(nullptr, nullptr).PrivilagesArray()),
            (std::vector<std::string>{"Force Password Change", "Add Users", "Data Entry"}));
}

}  // namespace

namespace {

using KVDbGeneralObj::TAddressDb;

// Without installed answers, an address database answers from its own properties.
class ConfigOnAnAddressDb : public ConfigManagerTest {
 protected:
  // The base fixture goes first, as it sets up what is replaced here: its installed answers are
  // removed and its plain database is closed before the address database is created.
  void SetUp() override {
    ConfigManagerTest::SetUp();
    KVDbGeneralObj::InstallAddressDbSettings(nullptr);
    Db.reset();
    Book = std::make_unique<TAddressDb>();
    Book->Create(AnsiString(Base("Book").c_str()), Sharevault::DbCreate, "", "", 0, false);
  }
  // Released in the reverse order of SetUp, so the address database is closed before the base
  // fixture is taken down.
  void TearDown() override {
    Book.reset();
    ConfigManagerTest::TearDown();
  }
  // Takes the place of Db, which is null in these tests, so records have to be written through
  // Book.
  std::unique_ptr<TAddressDb> Book;
};

TEST_F(ConfigOnAnAddressDb, TheAddressDatabaseSuppliesTheAdministratorAndItsManager) {
  auto* Manager = new TCoreConfigManager(nullptr, nullptr);
  ASSERT_TRUE(Book->WriteIndexedObject(Manager));
  // The same call succeeds further down once the two properties are set: they are read at log-on,
  // not when the manager is stored.
  EXPECT_FALSE(Manager->Logon("root", "Start-1"));  // nothing configured yet
  Book->DefaultAdminUserName = "root";
  Book->DefaultAdminInitialPassword = "Start-1";
  EXPECT_TRUE(Manager->Logon("root", "Start-1"));
  EXPECT_EQ(Manager->CurrentPrivilages(), 0xFFFFFFFFu);
  // Renames reach the manager stored in the database.
  TKVConfigBaseObj* Root = Manager->CurrentUserConfig();
  TKVConfigBaseObj* Clerk = Manager->CreateNewUser("clerk", "c");
  // No manager was named in the settings, so the rename can only reach the list through the
  // database the user is stored in.
  EXPECT_TRUE(Clerk->ForcePassword("typist", "t", Root));
  EXPECT_TRUE(Manager->Logon("typist", "t"));
  // The mandatory question is skipped when the database says so.
  Manager->SetLastMandatorySoftware(21000);
  Book->SupressMandatoryCheck = true;
  EXPECT_TRUE(Manager->Logon("typist", "t"));
  EXPECT_TRUE(Ui.Messages->Asked().empty());
}

}  // namespace
