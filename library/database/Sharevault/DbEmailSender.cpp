// Starting and watching the e-mail sender program for a database's pending jobs.
//
// The sender ("Postwick" in the running program's folder) is started detached, in a session of
// its own, with an argument vector (its path and the data file's name), never through a shell.
// A field key other than the default reaches it through its environment: a command line is
// readable by every user of the machine. "Still running" asks the process handle (a pidfd),
// so a process number used again by another program never answers for the sender.

#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/ProgramPath.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EmailJobRecords.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// The path the sender is expected at, whether or not it exists.
AnsiString ExpectedPostwickPath() {
  return FromPlatformName(Platform::ExtractFilePath(Platform::ProgramPath()) + u"Postwick");
}

// The address EmailStartJob tests the set-up with, so that only the record's own fields count.
constexpr char PlaceholderDestination[] = "placeholder";

}  // namespace

AnsiString TKVMultiUserDBObjectFile::PostwickSendExe() {
  const AnsiString Path = ExpectedPostwickPath();
  return Platform::FileExists(ToPlatformName(Path)) ? Path : AnsiString();
}

AnsiString TKVMultiUserDBObjectFile::EmailSetUpError(const AnsiString& ADestination) {
  if (PostwickSendExe().IsEmpty()) {
    return "Executeable " + ExpectedPostwickPath() + " Does Not Exist";
  }
  TDbEmailDetailObj* SetUp = CoreEmailObject(true);
  if (SetUp == nullptr || SetUp->ReturnAddress().IsEmpty() || SetUp->SMTPServerName().IsEmpty() ||
      (SetUp->DestinationAddress().IsEmpty() && ADestination.IsEmpty())) {
    return "Incomplete Email Information";
  }
  return AnsiString();
}

void TKVMultiUserDBObjectFile::StartEmailProcess() {
  const AnsiString Path = ExpectedPostwickPath();
  const AnsiString CommandLine = Path + " \"" + FileName() + "\"";
  Platform::TSpawnOptions Options;
  Options.NewSession = true;
  const AnsiString& Key = EngineConfig().EmailFieldKey;
  if (Key != AnsiString(DefaultEmailFieldKey)) {
    Options.ExtraEnvironment.push_back(std::string(EmailFieldKeyEnvironmentName) + "=" +
                                       Key.ToStdString());
  }
  int Error = 0;
  std::unique_ptr<Platform::TSpawnedProcess> Started = Platform::TSpawnedProcess::Start(
      {ToPlatformName(Path), ToPlatformName(FileName())}, Options, Error);
  if (!Started) {
    throw Platform::Exception(
        "StartEmailProcess::Failed to execute program.  :: " + CommandLine.ToStdString() +
        "::" + WindowsErrorString(Error).ToStdString());
  }
  FEmailProcess = std::move(Started);
  LogAMessage("StartEmailProcess::" + CommandLine);
}

bool TKVMultiUserDBObjectFile::EmailProcessStillActive() {
  if (FRemoteFile) return DispatchTransaction(SimpleRemoteAction("EmailProcessStillActive")) == "Y";
  if (!FEmailProcess) return false;
  if (FEmailProcess->StillActive(10)) return true;
  FEmailProcess.reset();
  return false;
}

bool TKVMultiUserDBObjectFile::EmailStartJob() {
  if (FRemoteFile) {
    try {
      return RemoteEmailAction();
    } catch (...) {
      return false;
    }
  }
  const AnsiString Reason = EmailSetUpError(PlaceholderDestination);
  if (!Reason.IsEmpty()) {
    throw EInvalidPersistentFileAction("EmailStartJob::" + Reason.ToStdString());
  }
  TDbEmailDetailObj* SetUp = CoreEmailObject(true);
  if (SetUp == nullptr || SetUp->PendingJobCount() == 0) {
    throw EInvalidPersistentFileAction("EmailStartJob:: No Jobs Pending");
  }
  if (!EmailProcessStillActive()) StartEmailProcess();
  return EmailProcessStillActive();
}

bool TKVMultiUserDBObjectFile::EmailAllDbFiles(const AnsiString& ADestination,
                                               const AnsiString& ANotes) {
  if (FRemoteFile) return RemoteEmailAllDBAction(ADestination, ANotes);
  const AnsiString Reason = EmailSetUpError(ADestination);
  if (!Reason.IsEmpty()) {
    throw EInvalidPersistentFileAction("EmailAllDbFiles::" + Reason.ToStdString());
  }
  try {
    TDbEmailDetailObj* SetUp = CoreEmailObject(true);
    if (SetUp == nullptr) return false;
    std::unique_ptr<TDbEmailDetailObj> Job = SetUp->NewEmailJob();
    for (const AnsiString& Copy : PackAllBackupFiles()) Job->AddFile(Copy);
    Job->SetTitle("Packaged DB::" + FileName());
    if (!ANotes.IsEmpty()) Job->SetBody(ANotes);
    if (!ADestination.IsEmpty()) Job->SetDestinationAddress(ADestination);
    SetUp->AddEmailJob(std::move(Job));
  } catch (const std::exception& E) {
    LogAMessage("EmailAllDbFiles::" + AnsiString(E.what()));
    return false;
  }
  return EmailStartJob();
}

}  // namespace Sharevault
