#pragma once
// TDbEmailSender: the e-mail sender of one database object. The sender program Postwick lies
// beside the running program; it is started detached, with the data file's name, to send the
// database's pending jobs, and runs on its own. This part starts it and watches the sender it
// started last, checks that mail can be sent, and keeps the list of the backup copies last
// made for a mailing of the database's files (the database makes them: PackAllBackupFiles).
//
// The set-up record that names the mail server and addresses is a stored object of the
// database (EmailJobRecords.h), handed in by the caller. Ownership: the sender owns the handle
// of the process it started last (dropping it leaves the process running) and its list of
// copies. Threads: as its database.

#include <functional>
#include <memory>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/SpawnedProcess.h"

namespace Sharevault {

using Bytewell::AnsiString;

class TDbEmailDetailObj;

class TDbEmailSender {
 public:
  // The sender program's path; empty when it does not exist.
  static AnsiString ProgramPath();
  // Empty when e-mail can be sent, else the reason: "Executeable " + path + " Does Not Exist"
  // without the sender, "Incomplete Email Information" without a set-up record (SetUp is
  // asked for it only once the sender is found), a return address, a server, or a destination
  // in the record or in ADestination.
  static AnsiString SetUpError(const std::function<const TDbEmailDetailObj*()>& SetUp,
                               const AnsiString& ADestination);
  // Starts the sender for the database of DataFileName, detached, with the path and that name
  // as its only arguments (a field key other than the default reaches it through its
  // environment, never its command line). The command line, for the log. Raises
  // Platform::Exception "StartEmailProcess::Failed to execute program.  :: " + command line +
  // "::" + the system's reason.
  AnsiString Start(const AnsiString& DataFileName);
  // Whether the sender started last still runs; forgets a sender that has ended.
  bool StillActive();

  // The backup copies last made for a mailing, filled by the database.
  std::vector<AnsiString>& BackupCopies() { return FBackupCopies; }

 private:
  // The sender started last, while it may still run.
  std::unique_ptr<Platform::TSpawnedProcess> FProcess;
  std::vector<AnsiString> FBackupCopies;
};

}  // namespace Sharevault
