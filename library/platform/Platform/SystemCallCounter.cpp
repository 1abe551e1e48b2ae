/*
 * Copies the process-wide atomic counters into plain snapshots and does the arithmetic on them
 * kind by kind. A measurement takes a snapshot, runs the work, takes another and subtracts the
 * first.
 */
#include "Platform/SystemCallCounter.h"

namespace Platform {

const char* SystemCallName(TSystemCall Kind) {
  switch (Kind) {
    case TSystemCall::Pread:
      return "pread";
    case TSystemCall::Pwrite:
      return "pwrite";
    case TSystemCall::Read:
      return "read";
    case TSystemCall::Write:
      return "write";
    case TSystemCall::Lock:
      return "lock";
    case TSystemCall::Unlock:
      return "unlock";
    case TSystemCall::Flock:
      return "flock";
    case TSystemCall::Open:
      return "open";
    case TSystemCall::Close:
      return "close";
    case TSystemCall::Fstat:
      return "fstat";
    case TSystemCall::Stat:
      return "stat";
    case TSystemCall::Lseek:
      return "lseek";
    case TSystemCall::Ftruncate:
      return "ftruncate";
    case TSystemCall::Fallocate:
      return "fallocate";
  }
  // Reached for a value outside the enum or a kind without a case above; a new kind needs both a
  // case and a larger SystemCallKinds.
  return "?";
}

std::uint64_t TSystemCallCounts::Total() const {
  std::uint64_t Sum = 0;
  for (std::uint64_t N : Calls) Sum += N;
  return Sum;
}

TSystemCallCounts TSystemCallCounts::operator-(const TSystemCallCounts& Earlier) const {
  TSystemCallCounts Result;
  // Earlier must be the older snapshot: the counts are unsigned, so the reverse order would wrap
  // to huge numbers.
  for (std::size_t I = 0; I < SystemCallKinds; ++I) Result.Calls[I] = Calls[I] - Earlier.Calls[I];
  return Result;
}

TSystemCallCounts& TSystemCallCounts::operator+=(const TSystemCallCounts& More) {
  for (std::size_t I = 0; I < SystemCallKinds; ++I) Calls[I] += More.Calls[I];
  return *this;
}

TSystemCallCounts SystemCallCounts() {
  TSystemCallCounts Result;
  for (std::size_t I = 0; I < SystemCallKinds; ++I) {
    // The counters are loaded one after another, so with other threads at work the kinds may be
    // caught at slightly different moments.
    Result.Calls[I] = Detail::SystemCalls[I].load(std::memory_order_relaxed);
  }
  return Result;
}

}  // namespace Platform
