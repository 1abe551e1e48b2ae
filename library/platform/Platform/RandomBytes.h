#pragma once
// Random bytes from the system's cryptographic generator, for secrets such as session keys:
// unpredictable to anyone who sees earlier output. Not for simulations (slow, unseeded).
// Thread-safe. Raises Platform::Exception "Random bytes unavailable::" + the system's text when
// the generator refuses (never silently weaker bytes).

#include <cstddef>

namespace Platform {

void RandomBytes(void* Buffer, std::size_t Count);

}  // namespace Platform
