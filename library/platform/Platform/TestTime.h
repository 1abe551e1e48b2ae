#pragma once
// Time as a test sets it for a program it starts, through that program's environment. A
// program that honours it calls TakeTestTimeFromEnvironment once at its start:
// - KV_TEST_PAUSES=pass: every pause (Delay, DelayMicroseconds) passes at once, and the
//   monotonic clock and Now move on by the time paused. For a program that runs alone, whose
//   waits wait for no one (a rebuild's pauses, the forced release of a dead writer's locks).
// - KV_TEST_CLOCK=FILE: the monotonic clock and Now run ahead of the system's by the
//   milliseconds FILE's first 8 bytes hold (native byte order), read at every look at the
//   clock. The test moves that on (PlatformTesting::TChildClock) and waits for what a
//   time-out makes happen, not for the time to pass; the pauses stay the system's.
// With neither set, nothing changes.

namespace Platform {

// Puts the time the environment asks for in force; false when it asks for none (or names a
// clock file that cannot be read).
bool TakeTestTimeFromEnvironment();

}  // namespace Platform
