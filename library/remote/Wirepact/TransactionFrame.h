#pragma once
// The frame in which one transaction text travels over a byte stream, requests and replies
// alike. A transaction text is a 3-character code (TransactionTypes.h) followed by its body.
//
//   offset   length  content
//   0        1       "<" (CTransactionStart)
//   1        4       N, the body length, unsigned 32-bit little-endian (TTxnSzRecord)
//   5        3       the code
//   8        N       the body, scrambled with the session key (below)
//   8 + N    1       ">" (CTransactionEnd)
//
// A frame is N + 9 bytes. Scrambling XORs body byte i with session key byte i mod key length;
// the head, the code and the end byte are never scrambled. A body is scrambled only when the
// key and the body are both non-empty and the kind is neither "Sct" (the handshake scrambles
// its own body with its start key) nor "Err" (error replies always travel plain).
//
// THE SCRAMBLING IS OBFUSCATION, NOT PROTECTION. The session key is handed out in the
// handshake, which is itself only XOR-ed with a key the handshake gives away: whoever captures
// one connection start can read the whole connection and replay the start. Run the TCP road
// on a trusted network or inside a tunnel, and the HTTP road behind https.
//
// Readers never trust a size their peer announces: a head announcing a body above
// Sharevault::MaxTransactionBodySize is refused before anything is allocated for it, and the
// transport closes the connection.
//
// Pure functions: thread-safe. Failures raise Platform::Exception with the texts given below.

#include <cstdint>
#include <span>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/TransactionTypes.h"

namespace Wirepact {

using Bytewell::Byte;
using Sharevault::CTransactionEnd;
using Sharevault::CTransactionStart;

// The transport buffer of the HTTP road.
using TArrayOfByte = std::vector<Byte>;

// The frame of Text with its body scrambled by Key; Text itself is not changed.
// A text shorter than 3 bytes, or whose first 3 bytes are no known code, travels whole as the
// body of a simple remote action ("Smp" + Text): a client convenience; servers decode strictly.
// Raises "PackTransaction::<" + Text + "> Message::" + the failure's text (a key longer than the
// scrambler's 16-bit key length can take: "Session key longer than 65535 bytes").
AnsiString PackTransaction(const AnsiString& Text, const AnsiString& Key);

// Reads a frame head from the first Count bytes of Buffer (Count is cut to the buffer's size):
// Size is N, Kind and Code come from bytes 5 to 7, Data is what follows the head, at most
// Size + 1 bytes (the body and its end byte, never the start of a next frame).
// Raises "Invalid Transaction Sz=<Count> Start=<byte 0>  Type::<bytes 5 to 7>" when Count is
// below 8 or byte 0 is not "<"; otherwise "DecodeTransactionStart::" + the failure's text, for
// an unknown code or an N above the cap ("Transaction too long Sz=<N>").
void DecodeTransactionStart(std::span<const Byte> Buffer, int Count, std::uint32_t& Size,
                            TTransactionTypes& Kind, AnsiString& Code, AnsiString& Data);

// Count bytes of Text from the 1-based position Start on, cut to the end of Text; empty when
// nothing is left (or Start is below 1).
TArrayOfByte BufferFromString(const AnsiString& Text, int Start, int Count);

// A fixed session key for debugging runs ("DEBUGKEYZ"); nothing in the library calls it.
AnsiString DebugNonRandomKey();

}  // namespace Wirepact
