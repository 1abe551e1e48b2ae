/*
 * Clears and copies memory byte by byte after a length check that throws before the first write,
 * so a refused call leaves the destination as it was. With Length 0 the loops do not run and no
 * pointer is dereferenced.
 */
#include "Hostshim/MemoryCalls.h"

#include <string>

#include "Platform/Exception.h"

namespace Hostshim {

void ZeroMemory(void* Destination, std::uint32_t Length) {
  if (Length > MaxMemoryCallLength)
    throw Platform::Exception("ZeroMemory Length exceeeded " + std::to_string(Length));
  auto* Out = static_cast<std::uint8_t*>(Destination);
  for (std::uint32_t I = 0; I < Length; ++I) Out[I] = 0;
}

void CopyMemory(void* Destination, const void* Source, std::uint32_t Length) {
  if (Length > MaxMemoryCallLength)
    throw Platform::Exception("CopyMemory Length exceeded " + std::to_string(Length));
  auto* Out = static_cast<std::uint8_t*>(Destination);
  const auto* In = static_cast<const std::uint8_t*>(Source);
  for (std::uint32_t I = 0; I < Length; ++I) Out[I] = In[I];
}

}  // namespace Hostshim
