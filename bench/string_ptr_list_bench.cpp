// Speed of the sorted, case-free string-pointer list, the structure behind the class register
// and the key lists of the engine's supplementary indexes: building it by sorted AddObject and
// looking keys up with Find.
//
// Keys are "Customer-<n>" in a scrambled order, so sorted inserts land all over the list and
// each one shifts the items behind it; lookups spell the key in another case, so every
// comparison folds letters.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/TStringList.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace {

using Platform::UnicodeString;
using Tallyrack::TKVItemValue;
using Tallyrack::TKVStringPtrList;

UnicodeString Key(std::uint32_t Number, bool Upper) {
  UnicodeString Text = Upper ? u"CUSTOMER-" : u"Customer-";
  UnicodeString Digits;
  do {
    Digits.insert(Digits.begin(), static_cast<char16_t>(u'0' + Number % 10));
    Number /= 10;
  } while (Number != 0);
  return Text + Digits;
}

// Count distinct keys in a scrambled order: multiplying by an odd constant permutes the
// numbers modulo 2^32, so no two keys are equal.
std::vector<UnicodeString> ScrambledKeys(int Count, bool Upper) {
  std::vector<UnicodeString> Keys;
  Keys.reserve(static_cast<std::size_t>(Count));
  for (int I = 0; I < Count; ++I)
    Keys.push_back(Key(static_cast<std::uint32_t>(I) * 2654435761u, Upper));
  return Keys;
}

void ConfigureSorted(TKVStringPtrList& List) {
  List.SetSorted(true);
  List.SetDuplicates(Platform::dupIgnore);
  List.SetCaseSensitive(false);
}

// A sorted list of Keys for the lookups, filled unsorted and then sorted once: filling it by
// sorted inserts would cost seconds at 100000 keys before the measurement starts.
void FillSorted(TKVStringPtrList& List, const std::vector<UnicodeString>& Keys) {
  List.SetCaseSensitive(false);
  List.SetDuplicates(Platform::dupIgnore);
  for (int I = 0; I < static_cast<int>(Keys.size()); ++I)
    List.AddObject(Keys[static_cast<std::size_t>(I)], TKVItemValue::FromInteger(I));
  List.SetSorted(true);
}

// The list keeps its order as a run of item numbers, so an insert moves 4-byte numbers, not
// the items; the fitted order shows how far that holds as the count grows.
void BM_SortedAddObject(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  const std::vector<UnicodeString> Keys = ScrambledKeys(Count, false);
  for (auto _ : State) {
    TKVStringPtrList List;
    ConfigureSorted(List);
    for (int I = 0; I < Count; ++I)
      List.AddObject(Keys[static_cast<std::size_t>(I)], TKVItemValue::FromInteger(I));
    benchmark::DoNotOptimize(List.GetCount());
  }
  State.SetItemsProcessed(State.iterations() * Count);
  State.SetComplexityN(Count);
}
BENCHMARK(BM_SortedAddObject)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// Keys already in order: every insert is an append, leaving the search as the whole cost.
void BM_SortedAddObjectInOrder(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  std::vector<UnicodeString> Keys = ScrambledKeys(Count, false);
  {
    TKVStringPtrList Order;
    FillSorted(Order, Keys);
    for (int I = 0; I < Count; ++I) Keys[static_cast<std::size_t>(I)] = Order.Get(I);
  }
  for (auto _ : State) {
    TKVStringPtrList List;
    ConfigureSorted(List);
    for (int I = 0; I < Count; ++I)
      List.AddObject(Keys[static_cast<std::size_t>(I)], TKVItemValue::FromInteger(I));
    benchmark::DoNotOptimize(List.GetCount());
  }
  State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_SortedAddObjectInOrder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Finds every key once per iteration, spelled in capitals against a list of mixed case.
void BM_FindCaseFree(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  TKVStringPtrList List;
  FillSorted(List, ScrambledKeys(Count, false));
  const std::vector<UnicodeString> Probes = ScrambledKeys(Count, true);
  for (auto _ : State) {
    int Found = 0;
    for (const UnicodeString& P : Probes) {
      int Index = 0;
      Found += List.Find(P, Index) ? 1 : 0;
    }
    if (Found != Count) {
      State.SkipWithError("a key was not found");
      break;
    }
    benchmark::DoNotOptimize(Found);
  }
  State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_FindCaseFree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Keys that are absent: each search runs to a leaf and yields the insertion point.
void BM_FindMissing(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  TKVStringPtrList List;
  FillSorted(List, ScrambledKeys(Count, false));
  std::vector<UnicodeString> Probes = ScrambledKeys(Count, true);
  for (UnicodeString& P : Probes) P += u'x';
  for (auto _ : State) {
    int Found = 0;
    for (const UnicodeString& P : Probes) {
      int Index = 0;
      Found += List.Find(P, Index) ? 1 : 0;
    }
    if (Found != 0) {
      State.SkipWithError("an absent key was found");
      break;
    }
    benchmark::DoNotOptimize(Found);
  }
  State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_FindMissing)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
