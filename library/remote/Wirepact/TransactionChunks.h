#pragma once
// Long replies cut into chunks, and their reassembly.
//
// A server sends a reply text of Sharevault::MaxDataChunk (100000) bytes or more as a run of
// "Ptd" transactions, each packed into an ordinary frame of its own (and so scrambled with the
// session key like any other). A chunk transaction's body:
//
//   offset   length  content
//   0        4       chunk field: the chunk number 0, 1, 2, ... (unsigned 32-bit LE); the last
//                    chunk carries its number plus 0xF0000000
//   4        4       D, the length of the data that follows (unsigned 32-bit LE)
//   8        D       data
//
// The data of all chunks of one reply, in order, is exactly the plain frame of the reply text
// ("<", 4-byte body length, code, body, ">"):
//
//   chunk                        data                                            D
//   first (0)                    "<" + body length + first 100000 bytes of text  taken + 5
//   each further one but last    the next 100000 bytes                           100000
//   last (number + 0xF0000000)   the remaining 1..100000 bytes + ">"             taken + 1
//   only one (text of exactly    "<" + body length + all 100000 bytes + ">"      100006
//   100000 bytes: 0xF0000000)
//
// Readers never trust what their peer announces: a chunk whose D is above
// Sharevault::MaxChunkDataSize, or a reassembly that would grow past a whole frame of
// Sharevault::MaxTransactionBodySize, is refused before it grows.
//
// A failed reassembly is not resumed: the next one starts again from chunk 0 with an empty text
// and a counter of 0. The transport closes the connection instead, since the rest of the
// refused run is still on its way.
//
// Pure functions: thread-safe. Failures raise Platform::Exception with the texts below.

#include <cstdint>

#include "Bytewell/AnsiString.h"
#include "Wirepact/TransactionTypes.h"

namespace Wirepact {

// Server side: the next chunk of Text as a "Ptd" transaction text. The host calls it with the
// whole plain reply text (code first) and ChunkNumber 0, then with the same variables until Text
// is empty: each call takes the chunk's bytes off the front of Text and counts ChunkNumber up.
// Raises "Chunk<MaxDataChunk on 0" for a first call with fewer than 100000 bytes, and
// "GenerateTransactionChunkData:No Valid Transaction::" + the first 3 bytes when they are no
// known code.
AnsiString GenerateTransactionChunkData(AnsiString& Text, std::uint16_t& ChunkNumber);

// Client side: SoFar with the data of one chunk body (the body of a "Ptd" transaction, already
// unscrambled) added. Pass an empty SoFar and a NextChunk of 0 with the first chunk, then each
// result (moved, so it grows in place) and the same counter with each further chunk.
// Before the last chunk Kind is PartTrnData and Code empty; the last chunk gives the body of
// the reassembled reply, its Kind and its Code.
// Raises the "BuildFullTransaction:" texts listed in TransactionChunks.cpp.
AnsiString BuildFullTransaction(AnsiString SoFar, const AnsiString& ChunkBody,
                                std::uint16_t& NextChunk, TTransactionTypes& Kind,
                                AnsiString& Code);

}  // namespace Wirepact
