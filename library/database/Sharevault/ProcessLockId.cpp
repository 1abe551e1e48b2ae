/*
 * Seeds a 64-bit mixer from four XORed values and folds its output to a nonzero 32-bit id; the
 * atomic counter is the only state that calls share.
 */
#include "Sharevault/ProcessLockId.h"

#include <atomic>
#include <chrono>

#include "Platform/Process.h"

namespace Sharevault {
namespace {

// Every step can be undone, so distinct seeds give distinct results; only the fold to 32 bits
// afterwards can merge two.
std::uint64_t SplitMix64(std::uint64_t X) {
  X += 0x9E3779B97F4A7C15ULL;
  X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ULL;
  X = (X ^ (X >> 27)) * 0x94D049BB133111EBULL;
  return X ^ (X >> 31);
}

std::atomic<std::uint64_t> IdCounter{0};

}  // namespace

std::uint32_t NewProcessLockID(const void* Owner) {
  const auto Ticks =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::uint64_t Pid = Platform::GetCurrentProcessId();
  const std::uint64_t Seed = (Pid << 32) ^ Ticks ^
                             (IdCounter.fetch_add(1) * 0xD6E8FEB86659FD93ULL) ^
                             reinterpret_cast<std::uintptr_t>(Owner);
  const std::uint64_t Mixed = SplitMix64(Seed);
  const auto Id = static_cast<std::uint32_t>(Mixed ^ (Mixed >> 32));
  return Id == 0 ? 1 : Id;
}

}  // namespace Sharevault
