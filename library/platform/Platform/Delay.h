#pragma once
// The one replaceable pause of the system's fixed waits: the retry pauses between attempts to
// open a locked file, the poll between attempts at a byte-range lock, the waits of a time-out
// loop. Like the clock (Clock.h), tests replace it, to shorten the waits or to act at the
// moment a routine would pause (tell another process to let go of a lock, then return), so
// that no test depends on timing luck.
// Thread-safe: the pause may be taken on any thread while another replaces it.

#include <cstdint>
#include <functional>

namespace Platform {

using TDelayFunction = std::function<void(std::int64_t Milliseconds)>;

// Pauses the calling thread for Milliseconds through the pause in force (the system's sleep
// unless replaced). Nothing for 0 or less.
void Delay(std::int64_t Milliseconds);
// Pauses for Microseconds: the system's sleep at that resolution, or, while a pause is put in
// force by SetDelay, that pause for the time in whole milliseconds, rounded up (a test's pause
// and clock count milliseconds). Nothing for 0 or less.
void DelayMicroseconds(std::int64_t Microseconds);
// Puts Pause in force; an empty function restores the system's sleep.
void SetDelay(TDelayFunction Pause);
// Whether a pause other than the system's sleep is in force: a wait that would sleep in the
// kernel takes its pauses through Delay instead, so that the test's pause decides it.
bool DelayReplaced();

}  // namespace Platform
