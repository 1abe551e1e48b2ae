// relayhost_load: one process of a load over relayhost (see LoadWorker.h and LoadCheck.h).
//
//   relayhost_load prepare DIR                    the setting (LoadSetting.h) in DIR
//   relayhost_load client PORT DBNAME OWNER COUNT a run over TCP to 127.0.0.1:PORT (with
//                                                 --http through the HTTP gateway at PORT),
//                                                 asking for DBNAME; the personality comes from
//                                                 RELAYHOST_LOAD_PERSONALITY (default
//                                                 LOADCLIENT01), never from the command line
//   relayhost_load local DB OWNER COUNT           a run on the database's files (base name)
//   relayhost_load check DB COUNT OWNER...        the checker, once every run is done
//   relayhost_load verify PORT DBNAME DB COUNT OWNER...
//                                                 the checker through a client of the server:
//                                                 it must see every object the files hold
//   relayhost_load counters DB K                  K shared counters made on the files; prints
//                                                 their numbers, separated by commas
//   relayhost_load counted DB TALLY...            the counters held to the runs' tallies, once
//                                                 every run is done (LoadCounters.h)
//
// A run takes --bulk N (its steps in bulk updates of N steps) and --patient (a refused save
// made again after a pause; LoadWorker.h). A run prints "OWNER: S saves, R reads, T saves made
// again" on success. With --counters N,N,... a run instead tries COUNT increments of those
// counters, each on a fresh read, writes its tally to the file --tally names and prints
// "OWNER: C increments confirmed of T tries". Exit codes: 0 done, 1 faults (printed on standard
// error), 2 usage, 3 the database could not be opened.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVHTTPConnection/HttpStartUp.h"
#include "Keepsake/KeepsakeUnit.h"
#include "ProgramOptions/ProgramOptions.h"
#include "Relayhost/Load/LoadCheck.h"
#include "Relayhost/Load/LoadCounters.h"
#include "Relayhost/Load/LoadRecord.h"
#include "Relayhost/Load/LoadSetting.h"
#include "Relayhost/Load/LoadWorker.h"
#include "Sharevault/SharevaultUnit.h"

namespace {

int Report(const std::string& Owner, const Relayload::TLoadRunResult& Result) {
  for (const std::string& Fault : Result.Faults) std::fprintf(stderr, "%s\n", Fault.c_str());
  if (!Result.Faults.empty()) return 1;
  std::printf("%s: %d saves, %d reads, %d saves made again\n", Owner.c_str(), Result.Saves,
              Result.Reads, Result.Retries);
  return 0;
}

template <typename TReport>
int ReportCheck(const TReport& Check) {
  std::fputs(Check.Text().c_str(), Check.Sound() ? stdout : stderr);
  return Check.Sound() ? 0 : 1;
}

std::unique_ptr<Farvault::TKVMultiUserDBRemote> OpenClient(int Port, const std::string& DbName,
                                                           bool Http = false) {
  const char* Personality = std::getenv("RELAYHOST_LOAD_PERSONALITY");
  return Relayload::OpenLoadClient(
      Port, DbName, Personality != nullptr ? Personality : Relayload::LoadPersonality, Http);
}

// The command line: one of five commands with its arguments.
struct TLoadCommandLine {
  ProgramOptions::TCommandLine App{
      "One process of a load over relayhost: the setting, a run over TCP, through the "
      "HTTP gateway or on the files, or the check once every run is done.",
      "relayhost_load"};
  std::string Dir;
  int Port = 0;
  std::string DbName;
  std::string Owner;
  int Count = 0;
  std::vector<std::string> Owners;
  std::string DbBase;
  Relayload::TLoadOptions Options;
  bool Http = false;
  std::vector<std::int32_t> Counters;
  std::string Tally;
  std::vector<std::string> Tallies;
  ProgramOptions::TCommandLine* Prepare = nullptr;
  ProgramOptions::TCommandLine* Client = nullptr;
  ProgramOptions::TCommandLine* Local = nullptr;
  ProgramOptions::TCommandLine* Check = nullptr;
  ProgramOptions::TCommandLine* Verify = nullptr;
  ProgramOptions::TCommandLine* MakeCounters = nullptr;
  ProgramOptions::TCommandLine* Counted = nullptr;

  void AddRunOptions(ProgramOptions::TCommandLine& Run) {
    ProgramOptions::TOption Bulk =
        Run.Add("--bulk", Options.BulkEvery, "run the steps in bulk updates of N steps").Positive();
    Run.AddFlag("--patient", Options.Patient,
                "save a refused object again after a pause, for up to a minute");
    ProgramOptions::TOption Numbers =
        Run.Add("--counters", Counters,
                "try COUNT increments of these shared counters instead, "
                "each on a fresh read")
            .Delimiter(',')
            .Positive()
            .Excludes(Bulk);
    Run.Add("--tally", Tally, "the file a counter run writes its tally to").Needs(Numbers);
  }

  TLoadCommandLine() {
    App.RequireCommand();
    App.Footer(
        "A run prints \"OWNER: S saves, R reads, T saves made again\" on success; a counter run "
        "\"OWNER: C increments confirmed of T tries\". Exit codes: 0 done, 1 faults (printed on "
        "standard error), 2 usage, 3 the database could not be opened.");
    Prepare = &App.AddCommand("prepare", "make the setting (databases, access rights) in DIR");
    Prepare->Add("DIR", Dir, "the folder").Required();
    Client = &App.AddCommand(
        "client",
        "a run over TCP to 127.0.0.1:PORT asking for DBNAME; the personality comes from "
        "RELAYHOST_LOAD_PERSONALITY (default LOADCLIENT01), never from the command line");
    Client->Add("PORT", Port, "the server's TCP port").Required().Range(1, 65535);
    Client->Add("DBNAME", DbName, "the database's name on the server").Required();
    Client->Add("OWNER", Owner, "the name of this run's records").Required();
    Client->Add("COUNT", Count, "how many records the run saves").Required();
    Client->AddFlag("--http", Http, "through the server's HTTP gateway at PORT");
    AddRunOptions(*Client);
    Local = &App.AddCommand("local", "a run on the database's files");
    Local->Add("DB", DbName, "the database's base name").Required();
    Local->Add("OWNER", Owner, "the name of this run's records").Required();
    Local->Add("COUNT", Count, "how many records the run saves").Required();
    AddRunOptions(*Local);
    Check = &App.AddCommand("check", "check the database once every run is done");
    Check->Add("DB", DbName, "the database's base name").Required();
    Check->Add("COUNT", Count, "how many records each run saved").Required();
    Check->Add("OWNER", Owners, "the runs' owners").Required();
    Verify = &App.AddCommand(
        "verify",
        "check through a client of the server at 127.0.0.1:PORT that it sees every object the "
        "files hold, once every run is done");
    Verify->Add("PORT", Port, "the server's TCP port").Required().Range(1, 65535);
    Verify->Add("DBNAME", DbName, "the database's name on the server").Required();
    Verify->Add("DB", DbBase, "the database's base name on this machine").Required();
    Verify->Add("COUNT", Count, "how many records each run saved").Required();
    Verify->Add("OWNER", Owners, "the runs' owners").Required();
    MakeCounters = &App.AddCommand(
        "counters", "make K shared counters on the database's files and print their numbers");
    MakeCounters->Add("DB", DbName, "the database's base name").Required();
    MakeCounters->Add("K", Count, "how many counters").Required().Positive();
    Counted = &App.AddCommand("counted",
                              "hold the counters to the runs' tallies, once every run is done");
    Counted->Add("DB", DbName, "the database's base name").Required();
    Counted->Add("TALLY", Tallies, "the runs' tally files").Required();
  }
};

// A run on Db: the load run, or with counters the counter run.
int RunOn(Sharevault::TKVMultiUserDBObjectFile& Db, const TLoadCommandLine& Line) {
  if (Line.Counters.empty())
    return Report(Line.Owner, Relayload::RunLoad(Db, Line.Owner, Line.Count, Line.Options));
  const Relayload::TCounterRunResult Result = Relayload::RunCounters(Db, Line.Counters, Line.Count);
  if (!Line.Tally.empty()) {
    std::ofstream Tally(Line.Tally, std::ios::trunc);
    Tally << Result.TallyText();
    if (!Tally.flush()) {
      std::fprintf(stderr, "%s: the tally %s was not written\n", Line.Owner.c_str(),
                   Line.Tally.c_str());
      return 1;
    }
  }
  for (const std::string& Fault : Result.Faults)
    std::fprintf(stderr, "%s: %s\n", Line.Owner.c_str(), Fault.c_str());
  if (!Result.Faults.empty()) return 1;
  std::printf("%s: %d increments confirmed of %d tries\n", Line.Owner.c_str(), Result.Confirmed(),
              Result.Tries());
  return 0;
}

int Run(const TLoadCommandLine& Line) {
  if (Line.Prepare->Given()) {
    Relayload::PrepareLoadSetting(Line.Dir);
    return 0;
  }
  if (Line.Client->Given()) {
    auto Db = OpenClient(Line.Port, Line.DbName, Line.Http);
    if (!Db->Opened()) {
      std::fprintf(stderr, "%s: the server refused the database\n", Line.Owner.c_str());
      return 3;
    }
    return RunOn(*Db, Line);
  }
  if (Line.Local->Given()) {
    Sharevault::TKVMultiUserDBObjectFile Db;
    Db.Open(Bytewell::AnsiString(Line.DbName.c_str()), Sharevault::DbOpenReadWrite);
    return RunOn(Db, Line);
  }
  if (Line.MakeCounters->Given()) {
    Sharevault::TKVMultiUserDBObjectFile Db;
    Db.Open(Bytewell::AnsiString(Line.DbName.c_str()), Sharevault::DbOpenReadWrite);
    std::string Numbers;
    for (const std::int32_t Number : Relayload::MakeCounters(Db, Line.Count))
      Numbers += (Numbers.empty() ? "" : ",") + std::to_string(Number);
    std::printf("%s\n", Numbers.c_str());
    return 0;
  }
  if (Line.Counted->Given()) {
    std::vector<std::vector<Relayload::TCounterTally>> Tallies;
    for (const std::string& File : Line.Tallies) Tallies.push_back(Relayload::ReadTally(File));
    return ReportCheck(Relayload::CheckCounters(Line.DbName, Tallies));
  }
  if (Line.Verify->Given()) {
    auto Db = OpenClient(Line.Port, Line.DbName);
    if (!Db->Opened()) {
      std::fprintf(stderr, "verify: the server refused the database\n");
      return 3;
    }
    return ReportCheck(Relayload::CheckLoadThrough(*Db, Line.DbBase, Line.Owners, Line.Count));
  }
  return ReportCheck(Relayload::CheckLoad(Line.DbName, Line.Owners, Line.Count));
}

}  // namespace

int main(int argc, char** argv) {
  TLoadCommandLine Line;
  if (auto Code = ProgramOptions::Parse(Line.App, argc, argv, 2)) return *Code;
  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  Farvault::FarvaultStartUp();
  KVHTTPConnection::HttpStartUp();
  Relayload::RegisterLoadClasses();
  int Code = 3;
  try {
    Code = Run(Line);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "relayhost_load: %s\n", E.what());
  }
  KVHTTPConnection::HttpShutDown();
  Farvault::FarvaultShutDown();
  Keepsake::KeepsakeShutDown();
  return Code;
}
