#pragma once
// A share-mode lock (flock) waited for in the kernel, with a time-out: the waiter sleeps until
// the holder lets go and takes the file at once, instead of asking again after pauses.
//
// The time-out is a timer of the waiting thread's own (timer_create with SIGEV_THREAD_ID)
// whose signal, caught by a handler that does nothing and installed without SA_RESTART, ends
// the blocking flock with EINTR; once it is due, it fires every millisecond until the wait
// has ended, so a signal that came just before the flock entered the kernel is followed by
// another. Each thread makes its timer once (and deletes it at its end; a forked child makes
// its own). The signal is one of the real-time ones (TimedFlockSignal); where another handler
// holds it already, or the calling thread blocks it, a timed wait is not available and the
// caller polls as before.
//
// Threads: any thread; the timer is the calling thread's. Never throws.

#include <cstdint>

namespace Platform {

// The real-time signal the wait's timer sends to its thread.
int TimedFlockSignal();

// Whether this thread can wait in the kernel with a time-out now (the handler is in place,
// or installed now, and this thread does not block the signal).
bool TimedFlockAvailable();

// flock(Fd, Operation) without LOCK_NB, ended once WaitMs have passed on the system's
// monotonic clock. 0 when the lock is granted; EWOULDBLOCK when the time ran out; another
// errno when flock or the timer failed.
int TimedFlock(int Fd, int Operation, std::int64_t WaitMs);

}  // namespace Platform
