#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "WirebitsGraphic/EInvalidGraphic.h"
#include "WirebitsGraphic/GraphicRecord.h"
#include "WirebitsGraphic/WirebitsGraphicTestSupport.h"

namespace WirebitsGraphic {
namespace {

// Damages records at random, many times over, and reads each one: a record from a peer may be
// anything, and the only acceptable outcomes are a bitmap no larger than the bytes could carry,
// nil, or the one defined refusal. Under the sanitizers this also shows that no damaged record
// is read outside its bytes or leaks what was made for it. The seed is fixed so that a failure
// repeats.
TEST(GraphicCorruption, DamagedRecordsGiveABitmapNilOrTheDefinedRefusal) {
  const TBitmap Small(WirebitsGraphicTesting::DistinctPixels(6, 5));
  const TBitmap Wide(WirebitsGraphicTesting::DistinctPixels(40, 1));
  const TBytes Originals[] = {GraphicToBytes(&Small), GraphicToBytes(&Wide),
                              GraphicToBytes(nullptr)};

  std::mt19937 Random(20261216);
  auto Below = [&](std::size_t N) { return N == 0 ? 0 : static_cast<std::size_t>(Random() % N); };
  int Refused = 0;
  int Read = 0;
  for (int Round = 0; Round < 3000; ++Round) {
    TBytes Record = Originals[Round % 3];
    const int Damages = 1 + static_cast<int>(Below(4));
    for (int D = 0; D < Damages; ++D) {
      switch (Below(5)) {
        case 0: {  // one byte, half the time within the headers, where it matters most
          if (Record.empty()) break;
          const std::size_t Span =
              Below(2) == 0 ? std::min<std::size_t>(60, Record.size()) : Record.size();
          Record[Below(Span)] ^= static_cast<std::uint8_t>(1 + Below(255));
          break;
        }
        case 1:  // cut
          Record.resize(Below(Record.size() + 1));
          break;
        case 2:  // bytes added
          for (std::size_t N = Below(16); N > 0; --N)
            Record.push_back(static_cast<std::uint8_t>(Random()));
          break;
        case 3:  // any length field
          if (Record.size() >= 6)
            WirebitsGraphicTesting::PutLittleEndian(Record, 2, static_cast<std::uint32_t>(Random()),
                                                    4);
          break;
        default:  // any 32-bit value inside the image headers
          if (Record.size() >= 6 + 54)
            WirebitsGraphicTesting::PutLittleEndian(Record, 6 + 2 * Below(26),
                                                    static_cast<std::uint32_t>(Random()), 4);
          break;
      }
    }
    try {
      const std::unique_ptr<TBitmap> Bitmap = BytesToGraphic(Record);
      ++Read;
      if (Bitmap != nullptr) {
        EXPECT_LE(static_cast<std::int64_t>(Bitmap->Width()) * Bitmap->Height(),
                  8 * static_cast<std::int64_t>(Record.size()))
            << "round " << Round;
      }
    } catch (const EInvalidGraphic& E) {
      ++Refused;
      ASSERT_EQ(E.Message(), "Invalid Graphic in BytesToGraphic") << "round " << Round;
    }
  }
  // Both outcomes must actually occur, or the run proves little.
  EXPECT_GT(Refused, 100);
  EXPECT_GT(Read, 100);
}

}  // namespace
}  // namespace WirebitsGraphic
