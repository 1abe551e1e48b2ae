#pragma once
// The content of a benchmark object: its first 8 bytes are its tag (little-endian), the rest
// follows from the tag, so any object read back can be checked on its own. A tag names the
// workload that wrote the object, the process and the object's place in that process's work.

#include <cstdint>
#include <string>

namespace EngineCompare {

std::uint64_t MakeTag(int Workload, int Process, std::int64_t Sequence);
// Size bytes (at least 8) of the object with this tag.
std::string MakePayload(std::uint64_t Tag, std::size_t Size);
// The tag at the head of a payload; 0 when it is shorter than 8 bytes.
std::uint64_t TagOf(const std::string& Payload);

// A small generator with a fixed seed, the same on every machine.
class TRandom {
 public:
  explicit TRandom(std::uint64_t Seed) : FState(Seed) {}
  std::uint64_t Next();
  // A number in 0 .. Bound - 1.
  std::uint64_t Below(std::uint64_t Bound) { return Next() % Bound; }

 private:
  std::uint64_t FState;
};

}  // namespace EngineCompare
