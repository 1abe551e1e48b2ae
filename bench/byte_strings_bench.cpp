// Speed of the byte string (AnsiString) on the paths every stored record and index key takes:
// building one byte at a time, searching, taking substrings, comparing, and converting to and
// from UTF-16 text.
//
// Appending grows an array that no other string or cursor holds in place, so building by
// appending should be linear in the length; BM_AppendBytes reports the fitted order, and
// BM_SetLengthThenFill shows the other linear way.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "Bytewell/AnsiString.h"
#include "Bytewell/ByteText.h"

namespace {

using Bytewell::AnsiString;
using Bytewell::Byte;
using Platform::UnicodeString;

// Printable, repeating bytes of the given length.
AnsiString Filler(int Length) {
  std::string Bytes(static_cast<std::size_t>(Length), ' ');
  for (int I = 0; I < Length; ++I)
    Bytes[static_cast<std::size_t>(I)] = static_cast<char>('a' + I % 26);
  return AnsiString(std::string_view(Bytes));
}

void BM_AppendBytes(benchmark::State& State) {
  const int Length = static_cast<int>(State.range(0));
  for (auto _ : State) {
    AnsiString S;
    for (int I = 0; I < Length; ++I) S += static_cast<Byte>('a' + I % 26);
    benchmark::DoNotOptimize(S.Pointer());
  }
  State.SetBytesProcessed(State.iterations() * Length);
  State.SetComplexityN(Length);
}
BENCHMARK(BM_AppendBytes)->RangeMultiplier(4)->Range(1024, 65536)->Complexity();

// The yardstick for BM_AppendBytes: the same bytes appended to a std::string (bench/README.md:
// appending within 2 times it).
void BM_AppendBytesStdString(benchmark::State& State) {
  const int Length = static_cast<int>(State.range(0));
  for (auto _ : State) {
    std::string S;
    for (int I = 0; I < Length; ++I) S += static_cast<char>('a' + I % 26);
    benchmark::DoNotOptimize(S.data());
  }
  State.SetBytesProcessed(State.iterations() * Length);
}
BENCHMARK(BM_AppendBytesStdString)->RangeMultiplier(4)->Range(1024, 65536);

void BM_SetLengthThenFill(benchmark::State& State) {
  const int Length = static_cast<int>(State.range(0));
  for (auto _ : State) {
    AnsiString S;
    S.SetStrLength(Length);
    for (int I = 0; I < Length; ++I) S.SetData(I, static_cast<Byte>('a' + I % 26));
    benchmark::DoNotOptimize(S.Pointer());
  }
  State.SetBytesProcessed(State.iterations() * Length);
}
BENCHMARK(BM_SetLengthThenFill)->RangeMultiplier(4)->Range(256, 16384);

// The needle sits at the very end and its first byte occurs nowhere else: one fast scan.
void BM_PosAtEnd(benchmark::State& State) {
  const int Length = static_cast<int>(State.range(0));
  const AnsiString Needle("#needle#");
  const AnsiString Haystack = Filler(Length) + Needle;
  for (auto _ : State) benchmark::DoNotOptimize(Bytewell::Pos(Needle, Haystack));
  State.SetBytesProcessed(State.iterations() * Haystack.Length());
}
BENCHMARK(BM_PosAtEnd)->Arg(64)->Arg(4096)->Arg(65536);

// A needle whose first seven bytes recur every 26 bytes of the haystack: each near miss is
// compared before the search moves on.
void BM_PosNearMisses(benchmark::State& State) {
  const int Length = static_cast<int>(State.range(0));
  const AnsiString Needle("abcdefg#");
  const AnsiString Haystack = Filler(Length) + Needle;
  for (auto _ : State) benchmark::DoNotOptimize(Bytewell::Pos(Needle, Haystack));
  State.SetBytesProcessed(State.iterations() * Haystack.Length());
}
BENCHMARK(BM_PosNearMisses)->Arg(64)->Arg(4096)->Arg(65536);

// A substring of the given length from the middle of a 64 KiB string.
void BM_Copy(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  const AnsiString S = Filler(65536);
  for (auto _ : State) {
    AnsiString Part = Bytewell::Copy(S, 1000, Count);
    benchmark::DoNotOptimize(Part.Pointer());
  }
  State.SetBytesProcessed(State.iterations() * Count);
}
BENCHMARK(BM_Copy)->Arg(16)->Arg(1024)->Arg(32768);

// Two strings with equal bytes in arrays of their own: every byte is compared.
void BM_CompareEqual(benchmark::State& State) {
  const int Length = static_cast<int>(State.range(0));
  const AnsiString A = Filler(Length);
  AnsiString B = Filler(Length);
  for (auto _ : State) benchmark::DoNotOptimize(A == B);
  State.SetBytesProcessed(State.iterations() * Length);
}
BENCHMARK(BM_CompareEqual)->Arg(16)->Arg(4096);

// Strings that differ only in their last byte: the order is settled at the very end.
void BM_CompareOrder(benchmark::State& State) {
  const int Length = static_cast<int>(State.range(0));
  const AnsiString A = Filler(Length);
  AnsiString B = Filler(Length);
  B.SetData(Length - 1, static_cast<Byte>('~'));
  for (auto _ : State) benchmark::DoNotOptimize(A < B);
  State.SetBytesProcessed(State.iterations() * Length);
}
BENCHMARK(BM_CompareOrder)->Arg(16)->Arg(4096);

void BM_ToUnicodeString(benchmark::State& State) {
  const int Length = static_cast<int>(State.range(0));
  const AnsiString S = Filler(Length);
  for (auto _ : State) {
    UnicodeString Text = S;
    benchmark::DoNotOptimize(Text.data());
  }
  State.SetBytesProcessed(State.iterations() * Length);
}
BENCHMARK(BM_ToUnicodeString)->Arg(16)->Arg(4096);

// Text whose code units all fit a byte, so the conversion keeps every one.
void BM_FromUnicodeString(benchmark::State& State) {
  const int Length = static_cast<int>(State.range(0));
  const UnicodeString Text = Filler(Length);
  for (auto _ : State) {
    AnsiString S(Text);
    benchmark::DoNotOptimize(S.Pointer());
  }
  State.SetBytesProcessed(State.iterations() * Length);
}
BENCHMARK(BM_FromUnicodeString)->Arg(16)->Arg(4096);

}  // namespace
