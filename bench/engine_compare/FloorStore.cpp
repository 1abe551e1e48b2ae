// The floor: what one save or read costs at the least through the platform's file calls,
// with nothing but the bytes a record-and-block store must move. A save takes the OFD range
// lock of the object's 24-byte record, writes the payload with one pwrite, writes the record
// with another and unlocks: four calls. A read takes the shared range lock of the record,
// reads the record, reads the payload and unlocks: four calls. It keeps no allocator, free
// list or register: object n owns a fixed slot of the data file, whose first half holds
// payloads of the new size and whose second half larger ones (a grow moves there), and the
// numbers a process may hand out are fixed at open.
//
//   floor.idx  record n at n * 24: Int64 payload offset, Int32 payload size, 12 bytes zero
//   floor.dat  slot n at n * Slot: [payload of the new size | larger payload]

#include <stdexcept>

#include "BenchStore.h"
#include "Platform/PlatformText.h"
#include "Platform/PositionedIO.h"
#include "Platform/RangeLock.h"
#include "Platform/TFileStream.h"

namespace EngineCompare {
namespace {

constexpr std::int64_t RecordSize = 24;

void PutLE(std::uint8_t* At, std::uint64_t Value, int Width) {
  for (int I = 0; I < Width; ++I) At[I] = static_cast<std::uint8_t>(Value >> (8 * I));
}

std::uint64_t GetLE(const std::uint8_t* At, int Width) {
  std::uint64_t Value = 0;
  for (int I = 0; I < Width; ++I) Value |= static_cast<std::uint64_t>(At[I]) << (8 * I);
  return Value;
}

class TFloorStore : public TBenchStore {
 public:
  std::string Name() const override { return "floor"; }
  bool CountsSystemCalls() const override { return true; }

  void Open(const TStorePlace& Place, bool Create) override {
    const std::uint16_t Mode = Create ? Platform::fmCreate | Platform::fmShareDenyNone
                                      : Platform::fmOpenReadWrite | Platform::fmShareDenyNone;
    FIndex = std::make_unique<Platform::TFileStream>(
        Platform::Utf8ToUnicode(Place.Folder + "/floor.idx"), Mode);
    FData = std::make_unique<Platform::TFileStream>(
        Platform::Utf8ToUnicode(Place.Folder + "/floor.dat"), Mode);
    FIndexHandle = FIndex->Handle();
    FHalf = (static_cast<std::int64_t>(Place.MaxPayload) + 63) / 64 * 64;
    FSmall = Place.SmallPayload;
    // Record 0 stays unused, as the engine's; each process takes its own range of numbers.
    const std::int64_t Records = FIndex->Size() / RecordSize;
    FNext = (Records < 1 ? 1 : Records) + Place.Process * Place.NewPerProcess;
  }

  void Close() override {
    FIndex.reset();
    FData.reset();
  }

  std::int64_t New(const std::string& Payload) override {
    const std::int64_t Number = FNext++;
    Save(Number, Payload);
    return Number;
  }

  void Update(std::int64_t Number, const std::string& Payload) override { Save(Number, Payload); }

  void Read(std::int64_t Number, std::string& Out) override {
    const std::uint64_t At = static_cast<std::uint64_t>(Number * RecordSize);
    if (!Platform::TryLockRangeShared(FIndexHandle, At, RecordSize)) Fail("read lock");
    std::uint8_t Record[RecordSize] = {};
    const bool Got =
        Platform::ReadAt(*FIndex, Number * RecordSize, Record, RecordSize) == RecordSize;
    const auto Offset = static_cast<std::int64_t>(GetLE(Record, 8));
    const auto Size = static_cast<std::int64_t>(GetLE(Record + 8, 4));
    Out.resize(Got ? static_cast<std::size_t>(Size) : 0);
    if (Got && Size > 0 && Platform::ReadAt(*FData, Offset, Out.data(), Size) != Size) Out.clear();
    Platform::UnlockRange(FIndexHandle, At, RecordSize);
  }

 private:
  void Save(std::int64_t Number, const std::string& Payload) {
    const auto Size = static_cast<std::int64_t>(Payload.size());
    const std::int64_t Offset = Number * 2 * FHalf + (Payload.size() > FSmall ? FHalf : 0);
    if (Size > FHalf) Fail("payload larger than its slot");
    const std::uint64_t At = static_cast<std::uint64_t>(Number * RecordSize);
    if (!Platform::TryLockRange(FIndexHandle, At, RecordSize)) Fail("lock");
    std::uint8_t Record[RecordSize] = {};
    PutLE(Record, static_cast<std::uint64_t>(Offset), 8);
    PutLE(Record + 8, static_cast<std::uint64_t>(Size), 4);
    const bool Written =
        Platform::WriteAt(*FData, Offset, Payload.data(), Size) == Size &&
        Platform::WriteAt(*FIndex, Number * RecordSize, Record, RecordSize) == RecordSize;
    Platform::UnlockRange(FIndexHandle, At, RecordSize);
    if (!Written) Fail("write");
  }
  [[noreturn]] void Fail(const char* What) {
    throw std::runtime_error(std::string("floor: ") + What);
  }

  std::unique_ptr<Platform::TFileStream> FIndex;
  std::unique_ptr<Platform::TFileStream> FData;
  std::intptr_t FIndexHandle = -1;
  std::int64_t FHalf = 0;
  std::size_t FSmall = 0;
  std::int64_t FNext = 1;
};

}  // namespace

std::unique_ptr<TBenchStore> MakeFloorStore() { return std::make_unique<TFloorStore>(); }

}  // namespace EngineCompare
