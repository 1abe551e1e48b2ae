// Starting and watching the e-mail sender program for a database's pending jobs.
//
// The sender ("Postwick" in the running program's folder) is started detached, in a session of
// its own, with an argument vector (its path and the data file's name), never through a shell.
// A field key other than the default reaches it through its environment: a command line is
// readable by every user of the machine. "Still running" asks the process handle (a pidfd),
// so a process number used again by another program never answers for the sender.

#include "Sharevault/TDbEmailSender.h"

#include <string>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/ProgramPath.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EmailJobRecords.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/EngineUtils.h"

namespace Sharevault {

namespace {

// The path the sender is expected at, whether or not it exists.
AnsiString ExpectedPostwickPath() {
  return FromPlatformName(Platform::ExtractFilePath(Platform::ProgramPath()) + u"Postwick");
}

}  // namespace

AnsiString TDbEmailSender::ProgramPath() {
  const AnsiString Path = ExpectedPostwickPath();
  return Platform::FileExists(ToPlatformName(Path)) ? Path : AnsiString();
}

AnsiString TDbEmailSender::SetUpError(const std::function<const TDbEmailDetailObj*()>& SetUp,
                                      const AnsiString& ADestination) {
  if (ProgramPath().IsEmpty()) {
    return "Executeable " + ExpectedPostwickPath() + " Does Not Exist";
  }
  const TDbEmailDetailObj* Record = SetUp();
  if (Record == nullptr || Record->ReturnAddress().IsEmpty() ||
      Record->SMTPServerName().IsEmpty() ||
      (Record->DestinationAddress().IsEmpty() && ADestination.IsEmpty())) {
    return "Incomplete Email Information";
  }
  return AnsiString();
}

AnsiString TDbEmailSender::Start(const AnsiString& DataFileName) {
  const AnsiString Path = ExpectedPostwickPath();
  const AnsiString CommandLine = Path + " \"" + DataFileName + "\"";
  Platform::TSpawnOptions Options;
  Options.NewSession = true;
  const AnsiString& Key = EngineConfig().EmailFieldKey;
  if (Key != AnsiString(DefaultEmailFieldKey)) {
    Options.ExtraEnvironment.push_back(std::string(EmailFieldKeyEnvironmentName) + "=" +
                                       Key.ToStdString());
  }
  int Error = 0;
  std::unique_ptr<Platform::TSpawnedProcess> Started = Platform::TSpawnedProcess::Start(
      {ToPlatformName(Path), ToPlatformName(DataFileName)}, Options, Error);
  if (!Started) {
    throw Platform::Exception(
        "StartEmailProcess::Failed to execute program.  :: " + CommandLine.ToStdString() +
        "::" + WindowsErrorString(Error).ToStdString());
  }
  FProcess = std::move(Started);
  return CommandLine;
}

bool TDbEmailSender::StillActive() {
  if (!FProcess) return false;
  if (FProcess->StillActive(10)) return true;
  FProcess.reset();
  return false;
}

}  // namespace Sharevault
