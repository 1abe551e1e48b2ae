// The stored form of a key list in pieces: see SupIndexImage.h.

#include "Sharevault/SupIndexImage.h"

#include <algorithm>

namespace Sharevault {

namespace {

// Keeps a list of encoded entries as an image of head, entries and end marker, with the entry
// bytes spread over pieces so that a splice shifts bytes within one of them. Insert and Erase ask
// Find for the piece and its offset in the image, edit that piece and its entry starts, then bring
// the shared size and the count in the head up to date. Assign rebuilds the pieces through Append,
// and PiecesFrom puts head, pieces and marker back in order for Whole and IsPrefixOf.
constexpr std::size_t HeadSize = 4;
constexpr char EndMarker[] = {0x6A, 0x2B};
constexpr std::size_t TailSize = sizeof EndMarker;
// A piece is split in two past this size: a splice then moves at most this many bytes, and an
// image of 1.2 MB is written as a few hundred pieces (a write takes 1024).
constexpr std::size_t MaxPieceSize = 8192;

}  // namespace

TSupIndexImage::TSupIndexImage() : FHead{0x69, 0x2B, 0x00, 0x00}, FSize(HeadSize + TailSize) {}

// The head carries the count's low 16 bits, low byte first: 60000 (0xEA60) is stored as 0x60,
// 0xEA.
void TSupIndexImage::SetCount(std::size_t Count) {
  FCount = Count;
  FHead[2] = static_cast<char>(Count & 0xFF);
  FHead[3] = static_cast<char>((Count >> 8) & 0xFF);
}

void TSupIndexImage::Assign(std::string_view Bytes, const std::vector<std::uint32_t>& EntryAt) {
  FPieces.clear();
  FHead.assign(Bytes.substr(0, HeadSize));
  FHead.resize(HeadSize, '\0');
  // Append counts each entry itself, so the count taken over with the head is reset first.
  SetCount(0);
  FSize = HeadSize + TailSize;
  const std::size_t End = Bytes.size() >= HeadSize + TailSize ? Bytes.size() - TailSize : HeadSize;
  for (std::size_t I = 0; I < EntryAt.size(); ++I) {
    const std::size_t From = EntryAt[I];
    const std::size_t To = I + 1 < EntryAt.size() ? EntryAt[I + 1] : End;
    Append(Bytes.substr(From, To - From));
  }
}

void TSupIndexImage::Append(std::string_view Entry) {
  // Filling stops at half of MaxPieceSize, which leaves appended pieces room for later inserts
  // before they split. An entry larger than that half gets a piece of its own.
  if (FPieces.empty() || FPieces.back().Bytes.size() + Entry.size() > MaxPieceSize / 2) {
    FPieces.emplace_back();
    FPieces.back().Bytes.reserve(MaxPieceSize);
  }
  TPiece& Last = FPieces.back();
  Last.EntryAt.push_back(static_cast<std::uint32_t>(Last.Bytes.size()));
  Last.Bytes.append(Entry);
  FSize += Entry.size();
  SetCount(FCount + 1);
}

// With pieces of 3 and 2 entries, position 3 gives the second piece with FirstEntry 3, and
// position 5, one past the last entry, stays in that piece.
TSupIndexImage::TPlace TSupIndexImage::Find(std::size_t Position) const {
  TPlace Place;
  Place.Offset = HeadSize;
  for (; Place.Piece < FPieces.size(); ++Place.Piece) {
    const std::size_t Entries = FPieces[Place.Piece].EntryAt.size();
    // An entry at a piece's end goes at the end of that piece, not at the head of the next.
    if (Position < Place.FirstEntry + Entries ||
        (Position == Place.FirstEntry + Entries && Place.Piece + 1 == FPieces.size())) {
      break;
    }
    Place.FirstEntry += Entries;
    Place.Offset += FPieces[Place.Piece].Bytes.size();
  }
  return Place;
}

std::size_t TSupIndexImage::Insert(std::size_t Position, std::string_view Entry) {
  if (FPieces.empty()) {
    Append(Entry);
    return HeadSize;
  }
  const TPlace Place = Find(std::min(Position, FCount));
  TPiece& Piece = FPieces[std::min(Place.Piece, FPieces.size() - 1)];
  const std::size_t Within = Position - Place.FirstEntry;
  const std::size_t At = Within < Piece.EntryAt.size() ? Piece.EntryAt[Within] : Piece.Bytes.size();
  Piece.Bytes.insert(At, Entry);
  Piece.EntryAt.insert(Piece.EntryAt.begin() + static_cast<std::ptrdiff_t>(Within),
                       static_cast<std::uint32_t>(At));
  // The new entry keeps At, and those behind it move up: 5 bytes put in at entry 1 of starts 0,
  // 10, 20 give 0, 10, 15, 25.
  for (std::size_t I = Within + 1; I < Piece.EntryAt.size(); ++I) {
    Piece.EntryAt[I] += static_cast<std::uint32_t>(Entry.size());
  }
  FSize += Entry.size();
  SetCount(FCount + 1);
  // Taken before the split, which may invalidate Piece but leaves offsets in the whole image
  // unchanged.
  const std::size_t Offset = Place.Offset + At;
  SplitIfLarge(std::min(Place.Piece, FPieces.size() - 1));
  return Offset;
}

// Position must be below Count().
std::pair<std::size_t, std::size_t> TSupIndexImage::Erase(std::size_t Position) {
  const TPlace Place = Find(Position);
  TPiece& Piece = FPieces[Place.Piece];
  const std::size_t Within = Position - Place.FirstEntry;
  const std::size_t From = Piece.EntryAt[Within];
  const std::size_t To =
      Within + 1 < Piece.EntryAt.size() ? Piece.EntryAt[Within + 1] : Piece.Bytes.size();
  Piece.Bytes.erase(From, To - From);
  Piece.EntryAt.erase(Piece.EntryAt.begin() + static_cast<std::ptrdiff_t>(Within));
  for (std::size_t I = Within; I < Piece.EntryAt.size(); ++I) {
    Piece.EntryAt[I] -= static_cast<std::uint32_t>(To - From);
  }
  // No piece stays without entries, so FPieces is empty exactly when the list is, as Insert relies
  // on.
  if (Piece.EntryAt.empty())
    FPieces.erase(FPieces.begin() + static_cast<std::ptrdiff_t>(Place.Piece));
  FSize -= To - From;
  SetCount(FCount - 1);
  return {Place.Offset + From, To - From};
}

void TSupIndexImage::SplitIfLarge(std::size_t Index) {
  TPiece& Piece = FPieces[Index];
  if (Piece.Bytes.size() <= MaxPieceSize || Piece.EntryAt.size() < 2) return;
  // The cut halves the number of entries, not the bytes, and falls on an entry's start. Starts 0,
  // 3000, 6000 in 9000 bytes are cut at 3000, and the back piece gets starts 0, 3000.
  const std::size_t Half = Piece.EntryAt.size() / 2;
  const std::size_t Cut = Piece.EntryAt[Half];
  TPiece Back;
  Back.Bytes.reserve(MaxPieceSize);
  Back.Bytes.assign(Piece.Bytes, Cut, std::string::npos);
  Back.EntryAt.reserve(Piece.EntryAt.size() - Half);
  for (std::size_t I = Half; I < Piece.EntryAt.size(); ++I) {
    Back.EntryAt.push_back(Piece.EntryAt[I] - static_cast<std::uint32_t>(Cut));
  }
  Piece.Bytes.resize(Cut);
  Piece.EntryAt.resize(Half);
  // Comes last because inserting may move the pieces and leave the reference Piece dangling.
  FPieces.insert(FPieces.begin() + static_cast<std::ptrdiff_t>(Index) + 1, std::move(Back));
}

std::vector<std::string_view> TSupIndexImage::PiecesFrom(std::size_t Offset) const {
  std::vector<std::string_view> Out;
  Out.reserve(FPieces.size() + 2);
  std::size_t At = 0;
  const auto Add = [&](std::string_view Bytes) {
    // Skips what ends at or before Offset and trims the part Offset falls in; an Offset at or past
    // the image's size yields no pieces.
    if (Offset < At + Bytes.size()) {
      Out.push_back(Offset > At ? Bytes.substr(Offset - At) : Bytes);
    }
    At += Bytes.size();
  };
  Add(FHead);
  for (const TPiece& Piece : FPieces) Add(Piece.Bytes);
  Add(std::string_view(EndMarker, TailSize));
  return Out;
}

std::string TSupIndexImage::Whole() const {
  std::string Out;
  Out.reserve(FSize);
  for (const std::string_view Piece : PiecesFrom(0)) Out.append(Piece);
  return Out;
}

bool TSupIndexImage::IsPrefixOf(std::string_view Bytes) const {
  // Also keeps At within Bytes below, since compare throws when its start lies past the end.
  if (Bytes.size() < FSize) return false;
  std::size_t At = 0;
  for (const std::string_view Piece : PiecesFrom(0)) {
    if (Bytes.compare(At, Piece.size(), Piece) != 0) return false;
    At += Piece.size();
  }
  return true;
}

}  // namespace Sharevault
