#pragma once
// TSupIndexImage: the stored form of a supplementary index's key list, byte for byte as its
// file holds it (the layout is drawn in SupIndexFile.cpp): the head (start marker and count),
// the entries, the end marker. The entries are kept in pieces of a few KiB, each with where its
// entries start in it, so that an entry spliced in or out moves the bytes of one piece, not the
// whole image behind it (1.2 MB at 60 000 keys), and the image is written from any offset as
// its pieces, without a copy into one buffer first.
//
// Offsets are of the whole image, head included. Not thread-safe; its owner guards it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Sharevault {

class TSupIndexImage {
 public:
  // The image of an empty list.
  TSupIndexImage();
  // Bytes is a whole image and EntryAt where each of its entries starts.
  void Assign(std::string_view Bytes, const std::vector<std::uint32_t>& EntryAt);
  // Adds Entry (length byte, key, object number) behind the last entry.
  void Append(std::string_view Entry);
  // Puts Entry in as entry Position (0 .. Count()); the offset it now starts at.
  std::size_t Insert(std::size_t Position, std::string_view Entry);
  // Takes entry Position out; the offset it started at and its length.
  std::pair<std::size_t, std::size_t> Erase(std::size_t Position);

  std::size_t Count() const { return FCount; }
  std::size_t Size() const { return FSize; }
  // The image's bytes from Offset to the end, as pieces in order (views into the image, valid
  // until it changes).
  std::vector<std::string_view> PiecesFrom(std::size_t Offset) const;
  // The whole image in one string.
  std::string Whole() const;
  // Whether Bytes begins with this image.
  bool IsPrefixOf(std::string_view Bytes) const;

 private:
  struct TPiece {
    std::string Bytes;
    std::vector<std::uint32_t> EntryAt;  // within Bytes
  };
  // The piece entry Position lies in (or the one it would go to) and its first entry's
  // number and offset.
  struct TPlace {
    std::size_t Piece = 0;
    std::size_t FirstEntry = 0;
    std::size_t Offset = 0;
  };
  TPlace Find(std::size_t Position) const;
  void SetCount(std::size_t Count);
  void SplitIfLarge(std::size_t Piece);

  std::string FHead;  // start marker and count
  std::vector<TPiece> FPieces;
  std::size_t FCount = 0;
  std::size_t FSize = 0;
};

}  // namespace Sharevault
