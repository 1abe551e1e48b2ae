// Speed of the persistent object file, side by side with a hand-written reference codec that
// writes and reads exactly the same bytes, in one run:
//  - Store: N small records into a new file, register list and header included;
//  - Load: all N records back, in order, each into an object of its own;
//  - Free: freeing the N loaded objects, with the registry of live objects and, last in the
//    run because it stops tracking for good, without it.
// The reference encodes into a memory buffer written in 64 KiB pieces, reads the whole file
// with one call and decodes it with the same bounds checks, and keeps its records as plain
// structs: it is what the format costs without the object machinery.
// A sorted string list read of the most items a record holds is measured on its own.
//
// Files live in a scratch folder removed when each benchmark ends. Times are wall-clock.
// This program has its own main: the unit's start-up, the registration of the stored class
// and the data version happen once per process, before any benchmark runs; main also checks
// that the reference writes the same bytes as the object file.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Bytewell/AnsiString.h"
#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Keepsake/LiveObjects.h"
#include "Keepsake/TKVObjectFile.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Platform/Exception.h"
#include "Platform/PlatformText.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"
#include "Platform/TStringList.h"
#include "PlatformTesting/TempDir.h"

namespace {

using Bytewell::AnsiString;
using Keepsake::TKVObjectFile;
using Keepsake::TKVPersistFileObject;
using Platform::TObject;
using Platform::TStream;
using Platform::UnicodeString;

constexpr std::uint16_t BenchDataVersion = 1;
constexpr int RecordCount = 100000;
const UnicodeString RecordText = u"Fl\u00F8rsted Street, \u674E";  // not every unit fits a byte

// A record of the size an index entry or a contact line has: a short key, a short text and
// a number; about 60 bytes stored.
class TBenchRecord : public TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TBenchRecord, TKVPersistFileObject)

 public:
  TBenchRecord(TObject* IntOwnerList, TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}

  void Store(TStream& S) override {
    TKVPersistFileObject::Store(S);
    WriteStrmString(S, Key);
    WriteStrmString(S, Text);
    S.WriteBuffer(&Number, 4);
  }
  void Load(TStream& S) override {
    TKVPersistFileObject::Load(S);
    Key = ReadStrmAnsiString(S);
    Text = ReadStrmUnicodeString(S);
    S.ReadBuffer(&Number, 4);
  }

  AnsiString Key;
  UnicodeString Text;
  std::int32_t Number = 0;
};

std::string KeyOf(int I) { return "K-" + std::to_string(I); }

std::vector<std::unique_ptr<TBenchRecord>> MakeRecords(int Count) {
  std::vector<std::unique_ptr<TBenchRecord>> Records;
  Records.reserve(static_cast<std::size_t>(Count));
  for (int I = 0; I < Count; ++I) {
    auto Record = std::make_unique<TBenchRecord>(nullptr, nullptr);
    Record->Key = AnsiString(std::string_view(KeyOf(I)));
    Record->Text = RecordText;
    Record->Number = I;
    Records.push_back(std::move(Record));
  }
  return Records;
}

void WriteFile(const UnicodeString& FileName,
               const std::vector<std::unique_ptr<TBenchRecord>>& Records) {
  TKVObjectFile File(FileName, Keepsake::fmObjFileCreate);
  for (const auto& Record : Records) File.WriteObject(Record.get());
  File.Close();
}

std::vector<std::unique_ptr<TKVPersistFileObject>> LoadFile(const UnicodeString& FileName,
                                                            int Count) {
  std::vector<std::unique_ptr<TKVPersistFileObject>> Objects;
  Objects.reserve(static_cast<std::size_t>(Count));
  TKVObjectFile File(FileName, Keepsake::fmObjFileRead);
  for (int I = 0; I < Count; ++I) {
    std::unique_ptr<TKVPersistFileObject> Object = File.ReadObject(nullptr, nullptr);
    if (dynamic_cast<const TBenchRecord*>(Object.get()) == nullptr) {
      throw Platform::Exception("a record did not load as stored");
    }
    Objects.push_back(std::move(Object));
  }
  return Objects;
}

// ---- The reference codec ---------------------------------------------------------------

struct TReferenceRecord {
  std::string Key;
  std::u16string Text;
  std::int32_t Number = 0;
};

constexpr std::size_t WritePiece = 65536;

class TReferenceWriter {
 public:
  explicit TReferenceWriter(const UnicodeString& FileName)
      : FFile(FileName, Platform::fmCreate | Platform::fmShareExclusive) {
    FBytes.reserve(2 * WritePiece);
  }
  void Word(std::uint16_t V) {
    FBytes.push_back(static_cast<std::uint8_t>(V));
    FBytes.push_back(static_cast<std::uint8_t>(V >> 8));
  }
  void Int32(std::int32_t V) {
    const auto U = static_cast<std::uint32_t>(V);
    for (int Shift = 0; Shift < 32; Shift += 8)
      FBytes.push_back(static_cast<std::uint8_t>(U >> Shift));
  }
  void Raw(const void* Data, std::size_t Length) {
    const auto* P = static_cast<const std::uint8_t*>(Data);
    FBytes.insert(FBytes.end(), P, P + Length);
  }
  void Record(const TReferenceRecord& R) {
    Word(0);
    Word(BenchDataVersion);
    Word(11120);
    Int32(static_cast<std::int32_t>(R.Key.size()));
    Raw(R.Key.data(), R.Key.size());
    Word(11121);
    Int32(static_cast<std::int32_t>(R.Text.size()));
    for (const char16_t Unit : R.Text) Word(Unit);
    Int32(R.Number);
    if (FBytes.size() >= WritePiece) Flush();
  }
  void Finish() {
    const std::int64_t ListAt = FWritten + static_cast<std::int64_t>(FBytes.size());
    const char Name[] = "TBenchRecord";
    Word(11113);
    Word(1);
    FBytes.push_back(static_cast<std::uint8_t>(sizeof Name - 1));
    Raw(Name, sizeof Name - 1);
    Word(0xFFFF);
    Word(11114);
    Flush();
    FFile.SetPosition(4);
    const auto At = static_cast<std::uint32_t>(ListAt);
    const std::uint8_t Bytes[4] = {
        static_cast<std::uint8_t>(At), static_cast<std::uint8_t>(At >> 8),
        static_cast<std::uint8_t>(At >> 16), static_cast<std::uint8_t>(At >> 24)};
    FFile.WriteBuffer(Bytes, 4);
  }
  void Header() {
    Int32(Keepsake::MagicNumber);
    Int32(0);
  }

 private:
  void Flush() {
    FFile.WriteBuffer(FBytes.data(), static_cast<std::int64_t>(FBytes.size()));
    FWritten += static_cast<std::int64_t>(FBytes.size());
    FBytes.clear();
  }
  Platform::TFileStream FFile;
  std::vector<std::uint8_t> FBytes;
  std::int64_t FWritten = 0;
};

void WriteReference(const UnicodeString& FileName, const std::vector<TReferenceRecord>& Records) {
  TReferenceWriter Writer(FileName);
  Writer.Header();
  for (const TReferenceRecord& R : Records) Writer.Record(R);
  Writer.Finish();
}

class TReferenceReader {
 public:
  explicit TReferenceReader(const UnicodeString& FileName) {
    Platform::TFileStream File(FileName, Platform::fmOpenRead | Platform::fmShareDenyNone);
    FBytes.resize(static_cast<std::size_t>(File.Size()));
    File.ReadBuffer(FBytes.data(), static_cast<std::int64_t>(FBytes.size()));
    FAt = 8;
  }
  std::unique_ptr<TReferenceRecord> Record() {
    if (Word() != 0 || Word() != BenchDataVersion) Fail();
    auto R = std::make_unique<TReferenceRecord>();
    if (Word() != 11120) Fail();
    const std::size_t KeyLength = Length(1);
    R->Key.assign(reinterpret_cast<const char*>(&FBytes[FAt]), KeyLength);
    FAt += KeyLength;
    if (Word() != 11121) Fail();
    const std::size_t Units = Length(2);
    R->Text.resize(Units);
    for (std::size_t I = 0; I < Units; ++I) R->Text[I] = static_cast<char16_t>(Word());
    R->Number = Int32();
    return R;
  }

 private:
  [[noreturn]] static void Fail() { throw Platform::Exception("reference: damaged record"); }
  void Need(std::size_t Count) const {
    if (Count > FBytes.size() - FAt) Fail();
  }
  std::uint16_t Word() {
    Need(2);
    const auto V = static_cast<std::uint16_t>(FBytes[FAt] | (FBytes[FAt + 1] << 8));
    FAt += 2;
    return V;
  }
  std::int32_t Int32() {
    Need(4);
    std::uint32_t V = 0;
    for (int I = 3; I >= 0; --I) V = (V << 8) | FBytes[FAt + static_cast<std::size_t>(I)];
    FAt += 4;
    return static_cast<std::int32_t>(V);
  }
  // A length field, checked against what the file still holds.
  std::size_t Length(std::size_t UnitSize) {
    const std::int32_t N = Int32();
    if (N < 0) Fail();
    Need(static_cast<std::size_t>(N) * UnitSize);
    return static_cast<std::size_t>(N);
  }
  std::vector<std::uint8_t> FBytes;
  std::size_t FAt = 0;
};

std::vector<TReferenceRecord> MakeReferenceRecords(int Count) {
  std::vector<TReferenceRecord> Records(static_cast<std::size_t>(Count));
  for (int I = 0; I < Count; ++I) {
    Records[static_cast<std::size_t>(I)] = {KeyOf(I), RecordText, I};
  }
  return Records;
}

std::vector<std::unique_ptr<TReferenceRecord>> LoadReference(const UnicodeString& FileName,
                                                             int Count) {
  std::vector<std::unique_ptr<TReferenceRecord>> Records;
  Records.reserve(static_cast<std::size_t>(Count));
  TReferenceReader Reader(FileName);
  for (int I = 0; I < Count; ++I) Records.push_back(Reader.Record());
  return Records;
}

// ---- Benchmarks ----------------------------------------------------------------------------

UnicodeString ScratchFile(const PlatformTesting::TTempDir& Dir) {
  return Platform::Utf8ToUnicode(Dir.File("records.kvo"));
}

void BM_StoreObjects(benchmark::State& State) {
  const PlatformTesting::TTempDir Dir;
  const auto Records = MakeRecords(RecordCount);
  try {
    for (auto _ : State) WriteFile(ScratchFile(Dir), Records);
  } catch (const Platform::Exception& E) {
    State.SkipWithError(E.what());
  }
  State.SetItemsProcessed(State.iterations() * RecordCount);
}

void BM_StoreReference(benchmark::State& State) {
  const PlatformTesting::TTempDir Dir;
  const auto Records = MakeReferenceRecords(RecordCount);
  try {
    for (auto _ : State) WriteReference(ScratchFile(Dir), Records);
  } catch (const Platform::Exception& E) {
    State.SkipWithError(E.what());
  }
  State.SetItemsProcessed(State.iterations() * RecordCount);
}

void BM_LoadObjects(benchmark::State& State) {
  const PlatformTesting::TTempDir Dir;
  try {
    WriteFile(ScratchFile(Dir), MakeRecords(RecordCount));
    for (auto _ : State) {
      auto Objects = LoadFile(ScratchFile(Dir), RecordCount);
      // Freed outside the time: freeing is measured on its own.
      State.PauseTiming();
      Objects.clear();
      State.ResumeTiming();
    }
  } catch (const Platform::Exception& E) {
    State.SkipWithError(E.what());
  }
  State.SetItemsProcessed(State.iterations() * RecordCount);
}

void BM_LoadReference(benchmark::State& State) {
  const PlatformTesting::TTempDir Dir;
  try {
    WriteReference(ScratchFile(Dir), MakeReferenceRecords(RecordCount));
    for (auto _ : State) {
      auto Records = LoadReference(ScratchFile(Dir), RecordCount);
      State.PauseTiming();
      Records.clear();
      State.ResumeTiming();
    }
  } catch (const Platform::Exception& E) {
    State.SkipWithError(E.what());
  }
  State.SetItemsProcessed(State.iterations() * RecordCount);
}

// Frees loaded objects in the order they were loaded, as a program dropping a list does.
void FreeLoadedObjects(benchmark::State& State) {
  const PlatformTesting::TTempDir Dir;
  try {
    WriteFile(ScratchFile(Dir), MakeRecords(RecordCount));
    for (auto _ : State) {
      State.PauseTiming();
      auto Objects = LoadFile(ScratchFile(Dir), RecordCount);
      State.ResumeTiming();
      for (auto& Object : Objects) Object.reset();
    }
  } catch (const Platform::Exception& E) {
    State.SkipWithError(E.what());
  }
  State.SetItemsProcessed(State.iterations() * RecordCount);
}

void BM_FreeObjects(benchmark::State& State) { FreeLoadedObjects(State); }

void BM_FreeReference(benchmark::State& State) {
  const PlatformTesting::TTempDir Dir;
  try {
    WriteReference(ScratchFile(Dir), MakeReferenceRecords(RecordCount));
    for (auto _ : State) {
      State.PauseTiming();
      auto Records = LoadReference(ScratchFile(Dir), RecordCount);
      State.ResumeTiming();
      for (auto& Record : Records) Record.reset();
    }
  } catch (const Platform::Exception& E) {
    State.SkipWithError(E.what());
  }
  State.SetItemsProcessed(State.iterations() * RecordCount);
}

// Last in the run: tracking cannot be started again.
void BM_FreeObjectsUntracked(benchmark::State& State) {
  Keepsake::PermKVDbStopObjectTracking();
  FreeLoadedObjects(State);
}

// Reading a string-list record of the most items a record holds, in descending key order,
// into a sorted string list: every item lands in front of all the others.
void BM_ReadSortedStringList(benchmark::State& State) {
  constexpr int Items = 32767;
  try {
    TKVPersistFileObject Parent(nullptr, nullptr);
    Platform::TStringList Source;
    for (int I = Items; I > 0; --I) {
      char Key[16];
      std::snprintf(Key, sizeof Key, "key%05d", I);
      Source.Add(Platform::Utf8ToUnicode(Key));
    }
    Platform::TMemoryStream Record;
    Parent.WriteStringList(Record, &Source, true);
    for (auto _ : State) {
      Platform::TStringList List;
      List.SetSorted(true);
      Record.SetPosition(0);
      Parent.ReadStringList(Record, &List, true);
      benchmark::DoNotOptimize(List.Count());
    }
  } catch (const Platform::Exception& E) {
    State.SkipWithError(E.what());
  }
  State.SetItemsProcessed(State.iterations() * Items);
}

// Median of 3, as the figures in bench/README.md are.
#define KV_OBJECT_FILE_BENCHMARK(Name) \
  BENCHMARK(Name)                      \
      ->Unit(benchmark::kMillisecond)  \
      ->UseRealTime()                  \
      ->Repetitions(3)                 \
      ->ReportAggregatesOnly(true)

KV_OBJECT_FILE_BENCHMARK(BM_StoreObjects);
KV_OBJECT_FILE_BENCHMARK(BM_StoreReference);
KV_OBJECT_FILE_BENCHMARK(BM_LoadObjects);
KV_OBJECT_FILE_BENCHMARK(BM_LoadReference);
KV_OBJECT_FILE_BENCHMARK(BM_ReadSortedStringList);
KV_OBJECT_FILE_BENCHMARK(BM_FreeObjects);
KV_OBJECT_FILE_BENCHMARK(BM_FreeReference);
KV_OBJECT_FILE_BENCHMARK(BM_FreeObjectsUntracked);

// The reference must write what the object file writes, or the comparison means nothing.
bool ReferenceWritesTheSameBytes() {
  const PlatformTesting::TTempDir Dir;
  const UnicodeString Ours = Platform::Utf8ToUnicode(Dir.File("ours.kvo"));
  const UnicodeString Theirs = Platform::Utf8ToUnicode(Dir.File("reference.kvo"));
  WriteFile(Ours, MakeRecords(1000));
  WriteReference(Theirs, MakeReferenceRecords(1000));
  return PlatformTesting::ReadFileBytes(Dir.File("ours.kvo")) ==
         PlatformTesting::ReadFileBytes(Dir.File("reference.kvo"));
}

}  // namespace

int main(int argc, char** argv) {
  Keepsake::KeepsakeStartUp();
  Keepsake::RegPersistentClasses({&TBenchRecord::StaticClass()});
  try {
    Keepsake::SetCurrentVersion(BenchDataVersion, BenchDataVersion);
    if (!ReferenceWritesTheSameBytes()) {
      std::cerr << "object_file_bench: the reference codec writes other bytes\n";
      return 1;
    }
  } catch (const Platform::Exception& E) {
    std::cerr << "object_file_bench: " << E.what() << '\n';
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const int Left = Keepsake::KeepsakeShutDown();
  if (Left != 0) {
    std::cerr << "object_file_bench: " << Left << " stored objects were never freed\n";
    return 1;
  }
  return 0;
}
