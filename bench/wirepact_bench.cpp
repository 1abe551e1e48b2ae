// The frame layer's cost on a long reply: packing 1 MiB into one scrambled frame, and the road
// a reply of that size takes when the server cuts it into chunks: each chunk packed into its
// own scrambled frame, read back, unscrambled and added to the reassembly.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Cipherpad/Scrambler.h"
#include "Wirepact/TransactionChunks.h"
#include "Wirepact/TransactionFrame.h"

namespace {

using Bytewell::AnsiString;

const AnsiString SessionKey("QWERTYUIOPASDFGHJKLZ");

AnsiString OneMiBReply() {
  std::string Text(1 << 20, '\0');
  Text.replace(0, 3, "Lrt");
  for (std::size_t I = 3; I < Text.size(); ++I) Text[I] = static_cast<char>(I * 31 + 7);
  return AnsiString(std::string_view(Text));
}

void BM_PackOneMiB(benchmark::State& State) {
  const AnsiString Text = OneMiBReply();
  for (auto _ : State) {
    AnsiString Frame = Wirepact::PackTransaction(Text, SessionKey);
    benchmark::DoNotOptimize(Frame.Pointer());
  }
  State.SetBytesProcessed(State.iterations() * Text.GetLength());
}
BENCHMARK(BM_PackOneMiB);

void BM_ChunkAndReassembleOneMiB(benchmark::State& State) {
  const AnsiString Reply = OneMiBReply();
  for (auto _ : State) {
    AnsiString Text = Reply;
    std::uint16_t Number = 0;
    AnsiString SoFar;
    std::uint16_t Next = 0;
    Wirepact::TTransactionTypes Kind{};
    AnsiString Code;
    do {
      const AnsiString Frame = Wirepact::PackTransaction(
          Wirepact::GenerateTransactionChunkData(Text, Number), SessionKey);
      // What the client's transport does with the frame: the body without head and end byte,
      // unscrambled.
      AnsiString Body(Frame.View().substr(8, static_cast<std::size_t>(Frame.GetLength() - 9)));
      Cipherpad::encrypt(static_cast<std::size_t>(Body.GetLength()), Body.Pointer(),
                         static_cast<std::uint16_t>(SessionKey.GetLength()), SessionKey.Pointer());
      SoFar = Wirepact::BuildFullTransaction(std::move(SoFar), Body, Next, Kind, Code);
    } while (!Text.IsEmpty());
    benchmark::DoNotOptimize(SoFar.Pointer());
  }
  State.SetBytesProcessed(State.iterations() * Reply.GetLength());
}
BENCHMARK(BM_ChunkAndReassembleOneMiB);

}  // namespace
