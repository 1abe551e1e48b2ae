#pragma once
// How the background thread of a remote database has work run on the program's main thread
// (a message shown to the user): through a dispatcher the program injects. A program with
// windows gives one that queues the work for its event loop (under Qt,
// QMetaObject::invokeMethod with Qt::QueuedConnection on an object of the main thread) and
// returns at once; without one (headless programs, tests) the work runs at once on the calling
// thread. A dispatcher must never wait for the main thread: the main thread may be the one
// joining the background thread.
//
// The work carries copies of everything it uses, so it may run after its thread has ended.
// Threads: set at start-up, before any database is opened; dispatched from any thread.

#include <functional>

namespace KVDBOflineThreaded {

using TMainThreadWork = std::function<void()>;
using TMainThreadDispatcher = std::function<void(TMainThreadWork AWork)>;

// Puts ADispatcher in force; an empty one restores the direct call.
void SetMainThreadDispatcher(TMainThreadDispatcher ADispatcher);
// Hands AWork to the dispatcher in force; failures of the work are swallowed.
void DispatchToMainThread(TMainThreadWork AWork);

}  // namespace KVDBOflineThreaded
