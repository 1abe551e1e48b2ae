#pragma once
// The 16-bit marker words that frame every value a stored object writes. They are part of the
// stored format of object files and database records: never renumber them. 11119 was never
// given a meaning; the four graphic markers are reserved and nothing writes or reads them.

#include <cstdint>

namespace Keepsake {

// The register index of a nil object in an object record.
inline constexpr std::uint16_t NullObjectFlag = 0xFFFF;
// Start and end of a TList record; the end marker also closes every array record.
inline constexpr std::uint16_t ObjRegListObj = 11111;
inline constexpr std::uint16_t ObjRegListEnd = 11112;
// Start of an old-form string list, and of an object file's register list.
inline constexpr std::uint16_t ObjRegStringListObjOld = 11113;
// End of a string list, and of an object file's register list.
inline constexpr std::uint16_t ObjRegStringListEnd = 11114;
// Graphic records: reserved.
inline constexpr std::uint16_t ObjRegBitMapObj = 11115;
inline constexpr std::uint16_t ObjRegMetaFileObj = 11116;
inline constexpr std::uint16_t ObjRegIconObj = 11117;
inline constexpr std::uint16_t ObjRegJPEGObj = 11118;
// String records: 8-bit bytes, and UTF-16 code units.
inline constexpr std::uint16_t ObjRegAnsiStrObj = 11120;
inline constexpr std::uint16_t ObjRegUcodeStrObj = 11121;
// Start of an array record whose items are short strings or numbers.
inline constexpr std::uint16_t ObjRegOriginalArray = 11122;
// Start of a new-form string list.
inline constexpr std::uint16_t ObjRegStringListObjNew = 11123;
// Start of a string array whose items are string records.
inline constexpr std::uint16_t ObjRegNewStringArray = 11124;

}  // namespace Keepsake
