// The database's e-mail jobs: the checks, the start of the sender (TDbEmailSender) for the
// pending jobs, and the job that mails the backup copies of every database file.

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Sharevault/EmailJobRecords.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// The address EmailStartJob tests the set-up with, so that only the record's own fields count.
constexpr char PlaceholderDestination[] = "placeholder";

}  // namespace

// The sender's SetUpError with this database's set-up record.
AnsiString TKVMultiUserDBObjectFile::EmailSetUpError(const AnsiString& ADestination) {
  return TDbEmailSender::SetUpError([this] { return CoreEmailObject(true); }, ADestination);
}

// Starts the sender for this database (TDbEmailSender::Start) and logs its command line.
void TKVMultiUserDBObjectFile::StartEmailProcess() {
  LogAMessage("StartEmailProcess::" + FEmailSender.Start(FileName()));
}

// Whether the sender this object started last still runs (a remote database asks its
// server).
bool TKVMultiUserDBObjectFile::EmailProcessStillActive() {
  if (FRemoteFile) return DispatchTransaction(SimpleRemoteAction("EmailProcessStillActive")) == "Y";
  return FEmailSender.StillActive();
}

// Makes sure the sender runs for the pending jobs: raises EInvalidPersistentFileAction
// "EmailStartJob::" + reason for an incomplete set-up, "EmailStartJob:: No Jobs Pending";
// starts no second sender while one runs. Whether the sender runs now.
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

// Queues a job that mails the backup copies of every database file ("Packaged DB::" + data
// file name; ANotes as its text and ADestination as its recipient when given), then as
// EmailStartJob. Raises EInvalidPersistentFileAction "EmailAllDbFiles::" + reason before
// anything is queued; False when the job could not be queued.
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
