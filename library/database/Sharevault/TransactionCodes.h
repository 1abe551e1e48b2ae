#pragma once
// The values a remote database and its server must agree on, fixed once here: the 3-character
// transaction codes the engine writes at the head of every transaction text, the frame's start
// and end characters, the size of one chunk of a long reply, the caps a reader puts on sizes
// announced by its peer, and the constants of the connection handshake.
//
// The codes are listed in the order of the transaction kinds: the position of a code in
// TransactionCodeTable is the stored ordinal of its kind, so the table is only ever appended to.
// Codes are case-sensitive and exactly 3 bytes.
//
// Pure constants and functions returning fresh strings: thread-safe, nothing throws.

#include <array>
#include <cstdint>
#include <string_view>

#include "Bytewell/AnsiChar.h"
#include "Bytewell/AnsiString.h"

namespace Sharevault {

using Bytewell::AnsiChar;
using Bytewell::AnsiString;

// The 20 codes in kind order.
inline constexpr std::array<std::string_view, 20> TransactionCodeTable = {
    "Bit", "Sit", "Cit", "Blt", "Lrt", "Got", "Lut", "Pot", "Put", "Rot",
    "Rst", "Sct", "Ptd", "Smp", "Dot", "Edb", "Eml", "Err", "FtB", "Lsd"};

inline AnsiString cBuildIndexTransaction() { return "Bit"; }
inline AnsiString cSaveIndexfileTransaction() { return "Sit"; }
inline AnsiString cClassIndexTransaction() { return "Cit"; }
inline AnsiString cBuildNewLockFileTransaction() { return "Blt"; }
inline AnsiString cLoadRegisterObjectTransaction() { return "Lrt"; }
inline AnsiString cGetTotalObjectsTransaction() { return "Got"; }
inline AnsiString cLockUnlockIndexTransaction() { return "Lut"; }
inline AnsiString cPopStmTransaction() { return "Pot"; }
inline AnsiString cPutStmTransaction() { return "Put"; }
inline AnsiString cRegisterObjectTransaction() { return "Rot"; }
inline AnsiString cRefreshSupIndexList() { return "Rst"; }
inline AnsiString cStartConnection() { return "Sct"; }
inline AnsiString cPartTransactionData() { return "Ptd"; }
inline AnsiString cSimpleRemoteAction() { return "Smp"; }
inline AnsiString cDeleteIndexObjTransaction() { return "Dot"; }
inline AnsiString cEmailAllDbFiles() { return "Edb"; }
inline AnsiString cEmailStartFiles() { return "Eml"; }
inline AnsiString cReturnError() { return "Err"; }
inline AnsiString cReadFileTransferBlock() { return "FtB"; }
inline AnsiString cLogServerDetails() { return "Lsd"; }

// What file operations append to the name of a file that is missing.
inline AnsiString cNoExistMessage() { return " Does Not Exist"; }

// The first and last byte of every frame.
inline constexpr AnsiChar CTransactionStart{'<'};
inline constexpr AnsiChar CTransactionEnd{'>'};

// A reply text of this many bytes or more travels as a run of chunks, each carrying at most
// this many bytes of it, so that no side ever needs one frame of a long reply's whole size.
inline constexpr std::uint32_t MaxDataChunk = 100000;

// Caps a reader puts on sizes its peer announces, checked before anything is allocated for
// them. 32 MiB bounds one transaction body (a whole frame is 9 bytes more); a chunk's data is
// at most MaxDataChunk bytes of text plus the 6 bytes of the frame's head and end it carries
// when it is the only chunk.
inline constexpr std::uint32_t MaxTransactionBodySize = 32u * 1024u * 1024u;
inline constexpr std::uint32_t MaxChunkDataSize = MaxDataChunk + 6;

// The key of the handshake when no start key is known: the server scrambles a refusal with it
// when it found no start key in a request, and the client tries it on a reply it cannot read
// with its own start key. Below 2.0, where no start key can lie. On the wire (little-endian
// double): A8 F4 97 9B 77 E3 F9 3F.
inline constexpr double NonAuthStartupKey = 1.6180339887498949;

// The client's start key is its current date-time plus this many days (plus a jitter below a
// second): dates of this era are far above the 4.0 the server demands of a start key.
inline constexpr double StartupKeyOffsetDays = 1.0;

// A fixed session key for debugging runs, in place of the random key a server gives each
// session. Never a default.
inline constexpr std::string_view DebugNonRandomKeyText = "DEBUGKEYZ";

}  // namespace Sharevault
