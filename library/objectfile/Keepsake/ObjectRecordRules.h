#pragma once
// Rules every object record obeys, shared by the object file and the stream readers and
// writers of stored objects.
//
//  - A register index is stored as a Word, and 0xFFFF is the nil record: a class can only
//    have the indexes 0..0xFFFE.
//  - Object records nest (a child's record lies inside its parent's), and each level costs
//    the reader stack: bytes from a file or a network body could otherwise claim a chain of
//    children deep enough to overflow it. MaxObjectNesting is far above any real object tree.
//
// Throws EInvalidPersistentFileAction (texts below).

#include <cstdint>

namespace Keepsake {

inline constexpr int MaxObjectNesting = 1000;

// Index as its stored Word; an index outside 0..0xFFFE raises "Invalid Register Index
// <index>" before anything is written.
std::uint16_t StoredRegisterIndex(std::int32_t Index);

// Counts one level of object records being read on this thread for as long as it lives; the
// level beyond MaxObjectNesting raises "Objects Nested Too Deep on Stream" from the
// constructor. Readers on different threads count apart.
class TObjectNestingLevel {
 public:
  TObjectNestingLevel();
  ~TObjectNestingLevel();
  TObjectNestingLevel(const TObjectNestingLevel&) = delete;
  TObjectNestingLevel& operator=(const TObjectNestingLevel&) = delete;
};

}  // namespace Keepsake
