#pragma once
// Start-up of the offline support of remote databases. A program that wants it calls
// KVDBOflineThreadedStartUp once, after Sharevault::SharevaultStartUp() and before any
// database is opened: it registers the cache's stored class and gives every remote database
// (Farvault::TKVMultiUserDBRemote::OfflineObj) a TOffLineSupport on first use. A program with
// windows also sets its main-thread dispatcher (MainThreadDispatch.h). KVDBOflineThreadedShutDown
// forgets the support again (databases made afterwards have none).
// Threads: start-up and shut-down on one thread, while no remote database is open.

namespace KVDBOflineThreaded {

void KVDBOflineThreadedStartUp();
void KVDBOflineThreadedShutDown();

}  // namespace KVDBOflineThreaded
