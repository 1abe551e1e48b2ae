#include "Sharevault/StoredScrambler.h"

#include <algorithm>

#include "Cipherpad/Scrambler.h"

namespace Sharevault {

namespace {

// The repeating-key part, through the shared XOR of the byte unit. Its key length is 16-bit:
// a longer key is applied in runs that each stay within one stretch of 65535 key bytes.
void XorWithRepeatingKey(std::uint8_t* Data, std::int64_t Length, const Bytewell::AnsiString& Key) {
  const auto* KeyBytes = reinterpret_cast<const std::uint8_t*>(Key.View().data());
  const auto KeyLength = static_cast<std::int64_t>(Key.Length());
  constexpr std::int64_t MaxRun = 0xFFFF;
  std::int64_t Done = 0;
  std::int64_t K = 0;
  while (Done < Length) {
    const std::int64_t Run = std::min({Length - Done, KeyLength - K, MaxRun});
    Cipherpad::encrypt(static_cast<std::size_t>(Run), Data + Done, static_cast<std::uint16_t>(Run),
                       KeyBytes + K);
    Done += Run;
    K += Run;
    if (K == KeyLength) K = 0;
  }
}

}  // namespace

void ScrambleBlock(void* Buffer, std::int64_t Length, bool Encrypt,
                   const Bytewell::AnsiString& Key) {
  if (Key.IsEmpty() || Length < 1 || Buffer == nullptr) return;
  auto* Data = static_cast<std::uint8_t*>(Buffer);
  // out = b XOR key XOR previous plain byte, done as two passes: the chaining XOR and the
  // repeating key commute. Scrambling chains first (from the back, so that each byte still
  // sees its plain predecessor); unscrambling removes the key first and then chains forward,
  // each recovered byte serving the next.
  if (Encrypt) {
    for (std::int64_t I = Length - 1; I > 0; --I) Data[I] ^= Data[I - 1];
    Data[0] ^= ScramblerStartValue;
    XorWithRepeatingKey(Data, Length, Key);
  } else {
    XorWithRepeatingKey(Data, Length, Key);
    Data[0] ^= ScramblerStartValue;
    for (std::int64_t I = 1; I < Length; ++I) Data[I] ^= Data[I - 1];
  }
}

}  // namespace Sharevault
