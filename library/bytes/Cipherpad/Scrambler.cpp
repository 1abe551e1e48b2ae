#include "Cipherpad/Scrambler.h"

namespace Cipherpad {

void encrypt(std::size_t Len, void* Buffer, std::uint16_t KeyLen, const void* Key) {
  // An empty key has no first byte to repeat: reading one would read outside the key.
  if (KeyLen == 0 || Len == 0) return;
  auto* Data = static_cast<std::uint8_t*>(Buffer);
  const auto* KeyBytes = static_cast<const std::uint8_t*>(Key);
  std::size_t K = 0;
  for (std::size_t I = 0; I < Len; ++I) {
    Data[I] ^= KeyBytes[K];
    if (++K >= KeyLen) K = 0;
  }
}

}  // namespace Cipherpad
