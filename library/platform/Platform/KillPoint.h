#pragma once
// A test seam for crash tests: a process armed with a kill point ends itself with SIGKILL, as
// `kill -9` would end it, just before its N-th step that changes a file or takes a lock (a
// write, a size change, a byte-range lock or a share-mode lock taken). Counting the steps of
// one process run alone is deterministic, so a test can stop a writer at any chosen step of a
// save without depending on when another process happens to send a signal.
//
// With Torn set, a write reached at the kill point first writes the first half of its bytes
// and only then ends the process: a write torn by a crash of the machine, which the operating
// system itself never leaves after a killed process.
//
// With PageCut set instead, a write reached at the kill point that spans more than one page
// first writes its bytes up to its first page boundary and then ends the process, and one
// within a page is not written at all: what `kill -9` can leave, since the system carries a
// write out page by page and a killed process stops between two pages.
//
// Unarmed (the default) each step costs one relaxed atomic load. Arm from one thread before
// the work starts; the count itself is thread-safe. Never throws.

#include <atomic>
#include <cstdint>

namespace Platform {

namespace Detail {
inline std::atomic<bool> KillPointArmed{false};
// Counts one step; at the kill point writes half of Bytes (Torn, Count > 0) and ends the
// process. Offset < 0: the write goes at the descriptor's own position.
void KillPointStep(int Fd, const void* Bytes, std::int64_t Count, std::int64_t Offset);
}  // namespace Detail

// Counts the steps from now on and ends the process at step At (1: the next one); At = 0
// only counts.
void ArmKillPoint(std::uint64_t At, bool Torn, bool PageCut = false);
// Arms from the environment variable KV_KILL_AT: "N", "N,torn" or "N,page" (N = 0 only
// counts). False, nothing armed, when it is not set or does not read as a number.
bool ArmKillPointFromEnvironment();
// The steps counted since arming.
std::uint64_t KillPointSteps();

// Whether a kill point is armed in this process.
inline bool KillPointArmedNow() { return Detail::KillPointArmed.load(std::memory_order_relaxed); }

// Called by the platform's file calls just before a step: a write (Bytes, Count at Offset, or
// at the descriptor's position for Offset < 0) or a lock (Bytes nullptr, Count 0).
inline void AtKillPoint(int Fd, const void* Bytes, std::int64_t Count, std::int64_t Offset) {
  if (Detail::KillPointArmed.load(std::memory_order_relaxed)) {
    Detail::KillPointStep(Fd, Bytes, Count, Offset);
  }
}

}  // namespace Platform
