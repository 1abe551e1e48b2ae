#pragma once

// The ends of Qt's pooled threads, for the test main of units with windows.
//
// Qt starts every QThread detached: QThread::wait() returns once the thread's run is over, and
// the thread then still runs its exit handlers, one of which gives back the thread's QThreadData
// through a thread-specific key. At exit, a static destructor of Qt deletes that key; a thread
// that reaches its exit handlers after that never calls the key's destructor, and its thread
// data is lost, which the leak check at exit reports. The raster painter fills wide spans on the
// global thread pool, whose threads the application's end waits for and deletes, so when main
// returns some of them may still be on their way out, on a busy machine long enough to lose that
// race. WaitForPooledThreadsToEnd(), called before main returns, closes it.

namespace PlatformQtTesting {

// True while a thread of a QThreadPool (Qt names them "Thread (pooled)") is in the process.
bool PooledThreadRuns();

// Returns once no thread of a QThreadPool is left in the process: call it after the last pool
// was waited for (QApplication's end waits for the global one), or it waits for threads that
// will not end. It gives up after 30 seconds rather than hang a test program whose pool outlives
// its application; the leak check may then report what those threads hold.
void WaitForPooledThreadsToEnd();

}  // namespace PlatformQtTesting
