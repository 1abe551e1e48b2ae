// relayhost_load: one process of a load over relayhost (see LoadWorker.h and LoadCheck.h).
//
//   relayhost_load prepare DIR                    the setting (LoadSetting.h) in DIR
//   relayhost_load client PORT DBNAME OWNER COUNT a run over TCP to 127.0.0.1:PORT, asking
//                                                 for DBNAME; the personality comes from
//                                                 RELAYHOST_LOAD_PERSONALITY (default
//                                                 LOADCLIENT01), never from the command line
//   relayhost_load local DB OWNER COUNT           a run on the database's files (base name)
//   relayhost_load check DB COUNT OWNER...        the checker, once every run is done
//
// A run prints "OWNER: S saves, R reads" on success. Exit codes: 0 done, 1 faults (printed
// on standard error), 2 usage, 3 the database could not be opened.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Relayhost/Load/LoadCheck.h"
#include "Relayhost/Load/LoadRecord.h"
#include "Relayhost/Load/LoadSetting.h"
#include "Relayhost/Load/LoadWorker.h"
#include "Sharevault/SharevaultUnit.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: relayhost_load prepare DIR | client PORT DBNAME OWNER COUNT | "
               "local DB OWNER COUNT | check DB COUNT OWNER...\n");
  return 2;
}

int Report(const std::string& Owner, const Relayload::TLoadRunResult& Result) {
  for (const std::string& Fault : Result.Faults) std::fprintf(stderr, "%s\n", Fault.c_str());
  if (!Result.Faults.empty()) return 1;
  std::printf("%s: %d saves, %d reads\n", Owner.c_str(), Result.Saves, Result.Reads);
  return 0;
}

int Run(const std::vector<std::string>& Args) {
  if (Args.size() == 2 && Args[0] == "prepare") {
    Relayload::PrepareLoadSetting(Args[1]);
    return 0;
  }
  if (Args.size() == 5 && Args[0] == "client") {
    const char* Personality = std::getenv("RELAYHOST_LOAD_PERSONALITY");
    auto Db = Relayload::OpenLoadClient(
        std::stoi(Args[1]), Args[2],
        Personality != nullptr ? Personality : Relayload::LoadPersonality);
    if (!Db->Opened()) {
      std::fprintf(stderr, "%s: the server refused the database\n", Args[3].c_str());
      return 3;
    }
    return Report(Args[3], Relayload::RunLoad(*Db, Args[3], std::stoi(Args[4])));
  }
  if (Args.size() == 4 && Args[0] == "local") {
    Sharevault::TKVMultiUserDBObjectFile Db;
    Db.Open(Bytewell::AnsiString(Args[1].c_str()), Sharevault::DbOpenReadWrite);
    return Report(Args[2], Relayload::RunLoad(Db, Args[2], std::stoi(Args[3])));
  }
  if (Args.size() >= 4 && Args[0] == "check") {
    const Relayload::TLoadCheckReport Check = Relayload::CheckLoad(
        Args[1], std::vector<std::string>(Args.begin() + 3, Args.end()), std::stoi(Args[2]));
    std::fputs(Check.Text().c_str(), Check.Sound() ? stdout : stderr);
    return Check.Sound() ? 0 : 1;
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> Args(argv + 1, argv + argc);
  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  Farvault::FarvaultStartUp();
  Relayload::RegisterLoadClasses();
  int Code = 3;
  try {
    Code = Run(Args);
  } catch (const std::invalid_argument&) {
    Code = Usage();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "relayhost_load: %s\n", E.what());
  }
  Farvault::FarvaultShutDown();
  Keepsake::KeepsakeShutDown();
  return Code;
}
