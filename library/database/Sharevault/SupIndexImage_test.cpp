// The image of a key list in pieces against one kept in a single string: entries put in and
// taken out at the head, the end, piece boundaries and anywhere between, thousands of them,
// give the same bytes, the same offsets, and the same bytes from any offset on.

#include "Sharevault/SupIndexImage.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Sharevault {
namespace {

// The image kept whole, as a reference.
struct TFlatImage {
  std::string Bytes{'\x69', '\x2B', '\0', '\0', '\x6A', '\x2B'};
  std::vector<std::size_t> EntryAt;

  std::size_t Insert(std::size_t Position, const std::string& Entry) {
    const std::size_t At = Position < EntryAt.size() ? EntryAt[Position] : Bytes.size() - 2;
    Bytes.insert(At, Entry);
    EntryAt.insert(EntryAt.begin() + static_cast<std::ptrdiff_t>(Position), At);
    for (std::size_t I = Position + 1; I < EntryAt.size(); ++I) EntryAt[I] += Entry.size();
    SetCount();
    return At;
  }
  std::pair<std::size_t, std::size_t> Erase(std::size_t Position) {
    const std::size_t From = EntryAt[Position];
    const std::size_t To = Position + 1 < EntryAt.size() ? EntryAt[Position + 1] : Bytes.size() - 2;
    Bytes.erase(From, To - From);
    EntryAt.erase(EntryAt.begin() + static_cast<std::ptrdiff_t>(Position));
    for (std::size_t I = Position; I < EntryAt.size(); ++I) EntryAt[I] -= To - From;
    SetCount();
    return {From, To - From};
  }
  void SetCount() {
    Bytes[2] = static_cast<char>(EntryAt.size() & 0xFF);
    Bytes[3] = static_cast<char>((EntryAt.size() >> 8) & 0xFF);
  }
};

std::string Joined(const std::vector<std::string_view>& Pieces) {
  std::string Out;
  for (const std::string_view Piece : Pieces) Out.append(Piece);
  return Out;
}

std::string Entry(std::mt19937& Random, int Number) {
  const std::size_t Length = std::uniform_int_distribution<std::size_t>(0, 250)(Random);
  std::string Out(1, static_cast<char>(Length));
  Out += std::string(Length, static_cast<char>('a' + Number % 26));
  Out += std::string(4, static_cast<char>(Number));
  return Out;
}

TEST(SupIndexImage, SplicesGiveTheBytesAndOffsetsOfAnImageKeptWhole) {
  std::mt19937 Random(20261218);
  TSupIndexImage Image;
  TFlatImage Flat;
  EXPECT_EQ(Image.Whole(), Flat.Bytes);
  for (int Step = 0; Step < 6000; ++Step) {
    const std::size_t Count = Flat.EntryAt.size();
    // Mostly puts in, until a few thousand entries; then as many out as in.
    const bool Out =
        Count > 0 && std::uniform_int_distribution<int>(0, 99)(Random) < (Count < 2500 ? 30 : 50);
    const int Where = std::uniform_int_distribution<int>(0, 9)(Random);
    std::size_t Position = std::uniform_int_distribution<std::size_t>(0, Count)(Random);
    if (Where == 0) Position = 0;
    if (Where == 1) Position = Count;
    if (Out) {
      Position = std::min(Position, Count - 1);
      ASSERT_EQ(Image.Erase(Position), Flat.Erase(Position)) << Step;
    } else {
      const std::string Bytes = Entry(Random, Step);
      ASSERT_EQ(Image.Insert(Position, Bytes), Flat.Insert(Position, Bytes)) << Step;
    }
    ASSERT_EQ(Image.Count(), Flat.EntryAt.size());
    ASSERT_EQ(Image.Size(), Flat.Bytes.size());
    if (Step % 97 == 0) {
      ASSERT_EQ(Image.Whole(), Flat.Bytes) << Step;
      const std::size_t From =
          std::uniform_int_distribution<std::size_t>(0, Flat.Bytes.size())(Random);
      ASSERT_EQ(Joined(Image.PiecesFrom(From)), Flat.Bytes.substr(From)) << Step;
      EXPECT_TRUE(Image.IsPrefixOf(Flat.Bytes + "behind"));
    }
  }
  EXPECT_EQ(Image.Whole(), Flat.Bytes);
  std::string Other = Flat.Bytes;
  Other[Other.size() / 2] ^= 1;
  EXPECT_FALSE(Image.IsPrefixOf(Other));
  EXPECT_FALSE(Image.IsPrefixOf(Flat.Bytes.substr(0, Flat.Bytes.size() - 1)));

  // An image taken whole from a file's bytes is the same image, and takes splices the same way.
  std::vector<std::uint32_t> EntryAt(Flat.EntryAt.begin(), Flat.EntryAt.end());
  TSupIndexImage Read;
  Read.Assign(Flat.Bytes, EntryAt);
  EXPECT_EQ(Read.Whole(), Flat.Bytes);
  EXPECT_EQ(Read.Count(), Flat.EntryAt.size());
  EXPECT_EQ(Read.Erase(0), Flat.Erase(0));
  const std::string Last = Entry(Random, 1);
  EXPECT_EQ(Read.Insert(Read.Count(), Last), Flat.Insert(Flat.EntryAt.size(), Last));
  EXPECT_EQ(Read.Whole(), Flat.Bytes);
  // Every entry taken out leaves the image of an empty list.
  while (Read.Count() > 0) Read.Erase(Read.Count() / 2);
  EXPECT_EQ(Read.Whole(), std::string({'\x69', '\x2B', '\0', '\0', '\x6A', '\x2B'}));
}

}  // namespace
}  // namespace Sharevault
