#pragma once
// The number of live client sockets of the TCP transport: each counts up when it connects and
// down when it closes, so a count left at the end of a process names sockets never closed.
// Any thread.

#include <atomic>

namespace Wirepact {

inline std::atomic<int> StreamCount{0};

}  // namespace Wirepact
