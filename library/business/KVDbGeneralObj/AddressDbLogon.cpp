// The address database's users: the configuration manager, log-on with the preloaded key
// lists, the logged-on user's texts, and the user kept across a database reset.

#include <exception>
#include <string>

#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "KVDbGeneralObj/TKVConfigBaseObj.h"
#include "KVDbGeneralObj/WindowEvents.h"
#include "KVFormsUtil/ShowWaitForm.h"
#include "KVGeneralBaseForm/FormsLog.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "UiSeam/BusyCursor.h"

namespace KVDbGeneralObj {

namespace {

// The key lists loaded before a log-on: idx0 to idxY, the first 35 of the 36 slots.
constexpr int PreloadedLists = 35;
// A first load of the configuration manager slower than this marks the database slow.
constexpr Platform::TDateTime SlowLoad = 0.1 / (24.0 * 60 * 60);

// Sets a flag for a scope and clears it on every way out.
class TRunningFlag {
 public:
  explicit TRunningFlag(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TRunningFlag() { FFlag = false; }
  TRunningFlag(const TRunningFlag&) = delete;
  TRunningFlag& operator=(const TRunningFlag&) = delete;

 private:
  bool& FFlag;
};

}  // namespace

TCoreConfigManager* TAddressDb::GetConfigurationObj() {
  if (FCoreConfigObj != nullptr) return FCoreConfigObj;
  if (!Opened()) return nullptr;
  // Looked for in the files as they are (whatever an earlier walk or this database's lists
  // hold), and made only after a last look under the register lock: the one manager is found,
  // and a second is never made beside it.
  FCoreConfigObj = dynamic_cast<TCoreConfigManager*>(
      StoredFixedObject(FindOrStoreOnly(TCoreConfigManager::ClassRef(), true, [this] {
        LogAMessage("Initiating Config Object");
        return std::unique_ptr<Sharevault::TKVMultiUserDbBaseObj>(NewConfigurationObj());
      })));
  return FCoreConfigObj;
}

std::unique_ptr<TCoreConfigManager> TAddressDb::NewConfigurationObj() {
  if (FCoreConfigObj != nullptr) throw Platform::Exception("Cannot have two Configs");
  return std::make_unique<TCoreConfigManager>(nullptr, nullptr);
}

void TAddressDb::PreResetDb() {
  TKVMultiUserDBRemote::PreResetDb();
  FRecoverUsername = AnsiString();
  // The user record is a cached object the reset frees: its name is taken now.
  if (FCoreConfigObj != nullptr && FCoreConfigObj->CurrentUserConfig() != nullptr) {
    FRecoverUsername = FCoreConfigObj->CurrentUserConfig()->Username();
  }
}

void TAddressDb::ResetDb() {
  TKVMultiUserDBRemote::ResetDb();
  FCoreAddressObj = nullptr;
  FCoreConfigObj = nullptr;
  try {
    if (TCoreConfigManager* Manager = GetConfigurationObj()) {
      Manager->ReselectUser(FRecoverUsername);
    }
  } catch (const std::exception&) {
    // The reset itself is done; the user then logs on again.
  }
}

void TAddressDb::PreloadIndexLists() {
  std::unique_ptr<KVFormsUtil::TWaitFormRef> Wait = KVFormsUtil::ShowWaitForm(u"Please Wait");
  Wait->SetPosition(5, 5);
  UiSeam::TBusyScope Busy;
  for (int Slot = 0; Slot < PreloadedLists; ++Slot) {
    Wait->SetCaption(
        Platform::Utf8ToUnicode("Please Wait :: " + std::to_string(PreloadedLists - Slot)));
    LetWindowEventsThrough();
    SecondaryIndexStringList(static_cast<Sharevault::TIndexRef>(Slot), false);
  }
}

bool TAddressDb::Logon(const AnsiString& AUser, const AnsiString& APassword) {
  // Window events let through below may ask for a log-on again; it is not run inside this one.
  if (FLogonRunning) return false;
  TRunningFlag Running(FLogonRunning);
  if (!SupressIndexPreLoad) PreloadIndexLists();
  if (FCoreConfigObj == nullptr) {
    const Platform::TDateTime Start = Platform::Now();
    GetConfigurationObj();
    FInitializationTime = Platform::Now() - Start;
    if (FInitializationTime > SlowLoad) DatabaseIsSlow = true;
  }
  if (FCoreConfigObj == nullptr) return false;
  return FCoreConfigObj->Logon(AUser, APassword);
}

bool TAddressDb::GetValidLogIn() {
  bool Valid = false;
  try {
    Valid = FCoreConfigObj != nullptr && FCoreConfigObj->ValidLogIn();
    if (Valid && (FCoreConfigObj->ConfigFlags() & DefaultConfigFlags) != 0) {
      KVGeneralBaseForm::SetFormsLogFile(FormsLogfileName(), CurrentUserName());
    } else {
      KVGeneralBaseForm::SetFormsLogFile(AnsiString(), AnsiString());
    }
  } catch (const std::exception&) {
    // A question about the state, never a failure of it.
  }
  return Valid;
}

AnsiString TAddressDb::CurrentUserName() {
  return FCoreConfigObj != nullptr ? FCoreConfigObj->CurrentUserName() : AnsiString("Non User");
}

std::uint32_t TAddressDb::CurrentDbPrivilages() {
  return FCoreConfigObj != nullptr ? FCoreConfigObj->CurrentPrivilages() : 0;
}

TKVConfigBaseObj* TAddressDb::CurrentUserConfig() {
  return FCoreConfigObj != nullptr ? FCoreConfigObj->CurrentUserConfig() : nullptr;
}

AnsiString TAddressDb::SavedNameHeader() {
  TKVConfigBaseObj* User = CurrentUserConfig();
  return User != nullptr ? User->FLastDataHeadersName : AnsiString();
}

AnsiString TAddressDb::SavedNameExampleTxt() {
  TKVConfigBaseObj* User = CurrentUserConfig();
  return User != nullptr ? User->FLastDataExampleName : AnsiString();
}

void TAddressDb::ProcessGridData(UiSeam::GridModel&, bool, bool) {
  throw Platform::Exception("Need to Populate ProcessGridData");
}

}  // namespace KVDbGeneralObj
