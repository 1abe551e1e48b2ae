// Speed of Base64 coding of 64 KiB, the size of a large scrambled frame the transport puts
// into a message body: encoding a byte string and a raw buffer, and decoding the text back.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Bytewell/AnsiString.h"
#include "Cipherpad/Base64.h"

namespace {

using Bytewell::AnsiString;

constexpr int FrameSize = 64 * 1024;

// Every byte value, in an order without short repeats (a linear congruential sequence).
std::string FrameBytes() {
  std::string Bytes(FrameSize, '\0');
  std::uint32_t V = 12345;
  for (char& B : Bytes) {
    V = V * 1103515245u + 12345u;
    B = static_cast<char>(V >> 24);
  }
  return Bytes;
}

void BM_Base64Encode(benchmark::State& State) {
  const AnsiString Frame(FrameBytes());
  for (auto _ : State) {
    AnsiString Code = Cipherpad::Base64Encode(Frame);
    benchmark::DoNotOptimize(Code.Pointer());
  }
  State.SetBytesProcessed(State.iterations() * FrameSize);
}
BENCHMARK(BM_Base64Encode);

void BM_BinaryToBase64Encode(benchmark::State& State) {
  const std::string Frame = FrameBytes();
  for (auto _ : State) {
    AnsiString Code = Cipherpad::BinaryToBase64Encode(Frame.data(), FrameSize);
    benchmark::DoNotOptimize(Code.Pointer());
  }
  State.SetBytesProcessed(State.iterations() * FrameSize);
}
BENCHMARK(BM_BinaryToBase64Encode);

// Bytes processed counts the decoded bytes, so encode and decode read on one scale.
void BM_Base64Decode(benchmark::State& State) {
  const std::string Frame = FrameBytes();
  const AnsiString Code = Cipherpad::BinaryToBase64Encode(Frame.data(), FrameSize);
  std::vector<std::uint8_t> Buffer(FrameSize);
  for (auto _ : State) {
    const std::int32_t Written = Cipherpad::Base64ToBinaryDecode(Buffer.data(), FrameSize, Code);
    if (Written != FrameSize) {
      State.SkipWithError("decoded size differs from the frame");
      break;
    }
    benchmark::DoNotOptimize(Buffer.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * FrameSize);
}
BENCHMARK(BM_Base64Decode);

}  // namespace
