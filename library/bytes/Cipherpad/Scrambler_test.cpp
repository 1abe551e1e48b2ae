/*
 * Checks that encrypt changes a buffer in place by XOR with a key that starts again when it runs
 * out, so that a second pass with the same key restores the data. The edge cases are a key longer
 * than the data, a key of no bytes and data of no bytes.
 */
#include "Cipherpad/Scrambler.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace Cipherpad {
namespace {

TEST(Scrambler, RepeatsTheKeyAndRestoresTheDataOnASecondPass) {
  const std::array<std::uint8_t, 3> Key{0x01, 0x02, 0x04};
  const std::vector<std::uint8_t> Plain{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
  std::vector<std::uint8_t> Data = Plain;
  encrypt(Data.size(), Data.data(), Key.size(), Key.data());
  // The key restarts after three bytes, so the fourth meets 0x01 again: 0x40 XOR 0x01 gives 0x41.
  EXPECT_EQ(Data, (std::vector<std::uint8_t>{0x11, 0x22, 0x34, 0x41, 0x52, 0x64, 0x71}));
  encrypt(Data.size(), Data.data(), Key.size(), Key.data());
  EXPECT_EQ(Data, Plain);
}

TEST(Scrambler, KeyLongerThanTheDataUsesOnlyItsHead) {
  const std::array<std::uint8_t, 5> Key{0xFF, 0x0F, 0xAA, 0xAA, 0xAA};
  std::vector<std::uint8_t> Data{0x00, 0x00};
  encrypt(Data.size(), Data.data(), Key.size(), Key.data());
  EXPECT_EQ(Data, (std::vector<std::uint8_t>{0xFF, 0x0F}));
}

TEST(Scrambler, EmptyKeyOrEmptyDataChangesNothingAndReadsNoKey) {
  std::vector<std::uint8_t> Data{1, 2, 3};
  encrypt(Data.size(), Data.data(), 0, nullptr);  // a key of no bytes is never read
  EXPECT_EQ(Data, (std::vector<std::uint8_t>{1, 2, 3}));
  const std::uint8_t Key = 0x55;
  encrypt(0, Data.data(), 1, &Key);
  EXPECT_EQ(Data, (std::vector<std::uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace Cipherpad
