// Postwick: sends the pending e-mail jobs of one database and ends.
//
//   Postwick DATABASE
//
// The engine starts it with the database's data file name. A field key other than the default
// comes through the environment (KV_EMAIL_FIELD_KEY), never the command line; a test's
// certificate authority through POSTWICK_CA_FILE. Exit code 0 when every job was sent.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Postwick/SendJobs.h"
#include "ProgramOptions/ProgramOptions.h"
#include "Sharevault/EmailJobRecords.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/SharevaultUnit.h"

namespace {

constexpr int CurrentDataVersion = 21900;
constexpr int LowestDataVersion = 18000;

}  // namespace

int main(int argc, char** argv) {
  ProgramOptions::TCommandLine App{"Sends the pending e-mail jobs of one database and ends.",
                                   "Postwick"};
  std::string Database;
  App.Add("DATABASE", Database, "the database's data file").Required();
  App.Footer(
      "A field key other than the default comes through the environment (KV_EMAIL_FIELD_KEY), "
      "a certificate authority through POSTWICK_CA_FILE. Exit code 0 when every job was sent.");
  if (auto Code = ProgramOptions::Parse(App, argc, argv, Postwick::CannotOpen)) return *Code;
  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  Keepsake::SetCurrentVersion(CurrentDataVersion, LowestDataVersion);
  if (const char* Key = std::getenv(Sharevault::EmailFieldKeyEnvironmentName)) {
    Sharevault::EngineConfig().EmailFieldKey = Key;
  }
  const char* CaFile = std::getenv("POSTWICK_CA_FILE");
  const int Code = Postwick::SendPendingJobs(Database, CaFile != nullptr ? CaFile : "");
  Keepsake::KeepsakeShutDown();
  return Code;
}
