#include "Bytewell/CopyMemory.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "Platform/Exception.h"

namespace Bytewell {

void CopyMemory(void* Dest, const void* Source, std::uint32_t Count) {
  if (Count > MaxCopyMemoryCount) {
    throw Platform::Exception("CopyMemory Length exceeeded " + std::to_string(Count));
  }
  if (Count == 0) return;
  auto* D = static_cast<unsigned char*>(Dest);
  const auto* S = static_cast<const unsigned char*>(Source);
  // A forward byte copy equals memmove unless Dest starts inside the source area after its
  // start; only then do the already written bytes get read again, as the forward order says.
  const auto DAddr = reinterpret_cast<std::uintptr_t>(D);
  const auto SAddr = reinterpret_cast<std::uintptr_t>(S);
  if (DAddr <= SAddr || DAddr >= SAddr + Count) {
    std::memmove(D, S, Count);
  } else {
    for (std::uint32_t I = 0; I < Count; ++I) D[I] = S[I];
  }
}

}  // namespace Bytewell
