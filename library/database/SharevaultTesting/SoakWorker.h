#pragma once
// The soak worker: what one process of the reliability harness does to the harness's database
// (SoakRecord.h), journalling every step (SoakJournal.h). The program bin/sharevault_soak runs
// one command per process:
//
//   create DIR HOT [FILL]      a new database in DIR with HOT shared objects (journal p.jnl)
//                              and FILL objects of 60-letter keys stored in one bulk update
//                              (journal f.jnl), so that the index files span many pages
//   count DIR ID N             N increments of a counter in the first shared object, each on
//                              a fresh read (refused saves read again and made again); prints
//                              "confirmed <n>"
//   counter DIR                prints "counter <value>" of that counter
//   run DIR ID SAVES SEED      SAVES random steps as writer ID: new objects, in-place saves,
//                              grows, shrinks, deletes, key changes, saves of the shared
//                              objects (refusals are normal there), bulk updates and saves
//                              under an explicit record lock
//   tour DIR ID                one step of each kind, in a fixed order
//   new DIR ID                 one new object; faults unless its save was confirmed
//   release DIR ID             for each record a dead writer left locked: a save is refused,
//                              ForceLockReleaseIn clears the lock, and then a save goes through
//   rebuild DIR [deleted]      ForceIndexRebuild (with deleted: the prime index deleted
//                              outright instead), then an open that rebuilds the indexes
//   check DIR [afterkill]      the file-set checker (FileSetChecker.h)
//   verify DIR [afterkill]     the checker, then every journalled object read through the
//                              engine, looked up by key and found by the class walk
//   probe DIR [compare FROM TO] a database that may be damaged: open, read every object, walk
//                              the class, look keys up; each error text printed, waits cut;
//                              with compare, an object read as a version its journal does not
//                              allow (its class judged by the class its stored index resolves
//                              to, not by the index a save would give it now), or a key finding
//                              another object, is a "FAULT" line (the object whose block holds
//                              data-file bytes FROM..TO excepted)
//
// The process arms its kill point from KV_KILL_AT first (Platform/KillPoint.h). Exit codes: 0
// done, 1 faults found (printed), 2 usage, 3 an exception no step expected (printed).

#include <string>
#include <vector>

namespace SharevaultTesting {

int SoakWorkerMain(const std::vector<std::string>& Args);

// The full path of bin/sharevault_soak as built beside the tests.
std::string SoakProgram();

}  // namespace SharevaultTesting
