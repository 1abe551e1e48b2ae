// bin/sharevault_soak: one process of the engine's reliability harness (see
// SharevaultTesting/SoakWorker.h).

#include <string>
#include <vector>

#include "ProgramOptions/ProgramOptions.h"
#include "SharevaultTesting/SoakWorker.h"

// The exit status is whatever SoakWorkerMain returns, unless parsing ends the process first.
int main(int argc, char** argv) {
  ProgramOptions::TCommandLine App{
      "One process of the engine's reliability harness: one command on the harness's "
      "database in DIR. The kill point comes from KV_KILL_AT.",
      "sharevault_soak"};
  App.RequireCommand();
  App.Footer(
      "Exit codes: 0 done, 1 faults found (printed), 2 usage, 3 an exception no step "
      "expected (printed).");
  struct TCommand {
    const char* Name;
    const char* Help;
  };
  // A row only makes a name acceptable on the command line; the work behind it is chosen in
  // SoakWorkerMain, which receives the name as Args[0]. The defaults named in the help are not
  // filled in here, so a left-out HOT or SEED reaches the worker as a shorter list.
  const TCommand Commands[] = {
      {"create",
       "DIR [HOT [FILL]]: a new database with HOT shared objects (default 4) and FILL objects "
       "of long keys"},
      {"run", "DIR [ID [SAVES [SEED]]]: SAVES random steps as writer ID"},
      {"tour", "DIR [ID]: one step of each kind, in a fixed order"},
      {"new", "DIR [ID]: one new object, which must be stored"},
      {"count", "DIR [ID [N]]: N increments of one shared counter, each on a fresh read"},
      {"counter", "DIR: the shared counter's value"},
      {"release", "DIR [ID]: the records a dead writer left locked, released"},
      {"rebuild",
       "DIR [deleted]: the indexes rebuilt (or the prime index deleted outright), then an open "
       "that rebuilds them"},
      {"check", "DIR [afterkill]: the file-set checker"},
      {"verify", "DIR [afterkill]: the checker, then every journalled object read"},
      {"probe",
       "DIR [compare FROM TO]: a database that may be damaged, opened and read (and compared "
       "with the journals)"},
  };
  // Every subcommand binds these same two variables, which works because one process runs one
  // command.
  std::string Dir;
  std::vector<std::string> Rest;
  for (const TCommand& Command : Commands) {
    ProgramOptions::TCommandLine& Sub = App.AddCommand(Command.Name, Command.Help);
    Sub.Add("DIR", Dir, "the harness's folder").Required();
    Sub.Add("ARGS", Rest, "the command's further arguments");
  }
  // The 2 is the usage exit code promised in the footer. A code returned here ends the process
  // before any database work.
  if (auto Code = ProgramOptions::Parse(App, argc, argv, 2)) return *Code;
  // "run D 1 50 7" becomes {"run", "D", "1", "50", "7"}, the numbers still as text.
  std::vector<std::string> Args = {App.GivenCommand(), Dir};
  Args.insert(Args.end(), Rest.begin(), Rest.end());
  return SharevaultTesting::SoakWorkerMain(Args);
}
