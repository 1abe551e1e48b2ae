#pragma once
// Work handed from any thread to the program's main thread: queued on the application
// object's event loop and run there when the loop next runs, while the handing thread goes on
// at once (it never waits for the main thread, which may be busy joining it). The form a
// background worker's "run this on the main thread" hook takes in a program with windows
// (KVDBOflineThreaded::SetMainThreadDispatcher among them).
// Without an application object the work runs at once on the calling thread.
// Threads: any. The work must carry copies of what it uses: it may run after its sender ended.

#include <functional>

namespace UiWidgets {

using TQueuedWork = std::function<void()>;

std::function<void(TQueuedWork)> QueuedMainThreadDispatcher();

}  // namespace UiWidgets
