// Speed of Base64 coding of 64 KiB, the size of a large scrambled frame the transport puts
// into a message body: encoding a byte string and a raw buffer, and decoding the text back,
// beside a plain table decoder as the yardstick (bench/README.md: decoding within 1.5 times it).

#include <array>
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

// The yardstick for decoding: a plain 256-entry table decoder of the same text (line breaks
// skipped, no checks beyond that), the least a decoder has to do per character.
std::int32_t TableReferenceDecode(std::uint8_t* Out, const AnsiString& Code) {
  static const auto Table = [] {
    std::array<std::uint8_t, 256> Values{};
    for (std::size_t I = 0; I < Cipherpad::Base64Code.size(); ++I)
      Values[static_cast<std::uint8_t>(Cipherpad::Base64Code[I])] = static_cast<std::uint8_t>(I);
    return Values;
  }();
  const auto* In = static_cast<const std::uint8_t*>(Code.Pointer());
  const int Length = Code.GetLength();
  std::uint32_t Group = 0;
  int InGroup = 0, Pad = 0;
  std::int32_t Written = 0;
  for (int I = 0; I < Length; ++I) {
    const std::uint8_t C = In[I];
    if (C == '\r' || C == '\n') continue;
    if (C == '=') ++Pad;
    Group = Group << 6 | Table[C];
    if (++InGroup == 4) {
      Out[Written++] = static_cast<std::uint8_t>(Group >> 16);
      if (Pad < 2) Out[Written++] = static_cast<std::uint8_t>(Group >> 8);
      if (Pad < 1) Out[Written++] = static_cast<std::uint8_t>(Group);
      Group = 0;
      InGroup = 0;
    }
  }
  return Written;
}

void BM_Base64DecodeTableReference(benchmark::State& State) {
  const std::string Frame = FrameBytes();
  const AnsiString Code = Cipherpad::BinaryToBase64Encode(Frame.data(), FrameSize);
  std::vector<std::uint8_t> Buffer(FrameSize);
  for (auto _ : State) {
    if (TableReferenceDecode(Buffer.data(), Code) != FrameSize) {
      State.SkipWithError("decoded size differs from the frame");
      break;
    }
    benchmark::DoNotOptimize(Buffer.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * FrameSize);
}
BENCHMARK(BM_Base64DecodeTableReference);

}  // namespace
