#pragma once
// The work of the sender program: open the named database, take its pending e-mail jobs off
// the chain one at a time (under the set-up's record lock, so that two senders never send one
// job) and send each. Attachments are sent only from the database's "BackUp" folder (the
// backup copies the engine makes there); any other file named in a job is left out and the
// omission logged. A job that cannot be sent goes back on the chain and the run ends with a
// non-zero code. Every outcome goes to the database's log, without account passwords.
//
// Threads: the caller's. Never throws (but std::bad_alloc).

#include <string>

namespace Postwick {

// Exit codes of a run.
inline constexpr int SentEverything = 0;
inline constexpr int SendFailed = 1;
inline constexpr int CannotOpen = 2;
inline constexpr int ChainUnreachable = 3;

// Sends the pending jobs of the database DbFileName. CaFile: certificate authorities to trust
// (empty: the system's).
int SendPendingJobs(const std::string& DbFileName, const std::string& CaFile);

}  // namespace Postwick
