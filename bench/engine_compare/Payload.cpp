/*
 * Builds payloads from a 64-bit tag alone: the tag fills the first 8 bytes and seeds SplitMix for
 * the rest, so whoever knows tag and size can rebuild the expected bytes without keeping them.
 */
#include "Payload.h"

namespace EngineCompare {
namespace {

std::uint64_t SplitMix(std::uint64_t& State) {
  std::uint64_t Z = (State += 0x9E3779B97F4A7C15ULL);
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBULL;
  return Z ^ (Z >> 31);
}

}  // namespace

std::uint64_t MakeTag(int Workload, int Process, std::int64_t Sequence) {
  // Process has 8 bits and Sequence 40; a larger Process would run into the workload's bits.
  // Workload 4, process 2, sequence 5 give 0x0004020000000005.
  return (static_cast<std::uint64_t>(Workload) << 48) |
         (static_cast<std::uint64_t>(Process) << 40) |
         (static_cast<std::uint64_t>(Sequence) & 0xFFFFFFFFFFULL);
}

std::string MakePayload(std::uint64_t Tag, std::size_t Size) {
  std::string Out(Size < 8 ? 8 : Size, '\0');
  for (int I = 0; I < 8; ++I) Out[static_cast<std::size_t>(I)] = static_cast<char>(Tag >> (8 * I));
  std::uint64_t State = Tag;
  for (std::size_t At = 8; At < Out.size(); At += 8) {
    const std::uint64_t Word = SplitMix(State);
    // The last word is cut when Size is no multiple of 8: 20 bytes take the tag, one whole word
    // and half of the next.
    for (std::size_t I = 0; I < 8 && At + I < Out.size(); ++I) {
      Out[At + I] = static_cast<char>(Word >> (8 * I));
    }
  }
  return Out;
}

std::uint64_t TagOf(const std::string& Payload) {
  if (Payload.size() < 8) return 0;
  std::uint64_t Tag = 0;
  for (int I = 0; I < 8; ++I) {
    Tag |=
        static_cast<std::uint64_t>(static_cast<std::uint8_t>(Payload[static_cast<std::size_t>(I)]))
        << (8 * I);
  }
  return Tag;
}

std::uint64_t TRandom::Next() { return SplitMix(FState); }

}  // namespace EngineCompare
