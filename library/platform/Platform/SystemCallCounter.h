#pragma once
// A count of the system calls the platform layer makes on files, by kind, for benchmarks and
// for tests that hold the engine to a number of calls per operation.
//
// Each file call of the platform layer (positioned reads and writes, byte-range locks, the
// file stream's open, seek, read, write and close, the share-mode flock, file checks) adds one
// to its kind just before it enters the kernel; a call retried after EINTR counts again,
// since it costs again. Counting is always on: one relaxed atomic add, a few nanoseconds
// beside the call it counts. The counts are process-wide and never reset; a caller takes a
// snapshot before and after the work it measures and subtracts.
// Thread-safe; never throws.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Platform {

enum class TSystemCall : std::uint8_t {
  Pread,
  Pwrite,
  Read,
  Write,
  Lock,    // a byte-range lock taken (shared or exclusive), granted or refused
  Unlock,  // a byte-range lock released
  Flock,   // the share-mode lock of an open
  Open,
  Close,
  Fstat,
  Stat,  // a look at a file by name: exists, age, in use
  Lseek,
  Ftruncate,
  Fallocate,  // room taken on the disk ahead of writes
};

inline constexpr std::size_t SystemCallKinds = 14;

// The kind's name as the benchmark prints it ("pread", "lock", ...).
const char* SystemCallName(TSystemCall Kind);

namespace Detail {
inline std::array<std::atomic<std::uint64_t>, SystemCallKinds> SystemCalls{};
}  // namespace Detail

inline void CountSystemCall(TSystemCall Kind) noexcept {
  Detail::SystemCalls[static_cast<std::size_t>(Kind)].fetch_add(1, std::memory_order_relaxed);
}

// A snapshot of the counts; the difference of two snapshots is the calls made in between.
struct TSystemCallCounts {
  std::array<std::uint64_t, SystemCallKinds> Calls{};

  std::uint64_t operator[](TSystemCall Kind) const { return Calls[static_cast<std::size_t>(Kind)]; }
  std::uint64_t Total() const;
  TSystemCallCounts operator-(const TSystemCallCounts& Earlier) const;
  TSystemCallCounts& operator+=(const TSystemCallCounts& More);
};

TSystemCallCounts SystemCallCounts();

}  // namespace Platform
