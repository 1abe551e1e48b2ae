#pragma once
// Pieces shared by the builders and readers of transaction texts: numbers as decimal text, the
// way they travel unless a size record or a serial form says otherwise. Pure functions:
// thread-safe, nothing throws.
//
// A database with RemoteFile set touches no file: every operation that would read or write
// one builds the text of a transaction (its 3-character code, then the body), hands it to
// DispatchTransaction and applies the reply to this database's state. The database's builders
// return the whole text; the readers apply a reply. Each body's layout is drawn in the file
// that builds it (DbTxnRegister.cpp, DbTxnIndex.cpp, DbTxnObjects.cpp, DbTxnActions.cpp).
// Replies come from a peer: a number that does not read takes the stated default, and a
// size field or serial form that does not fit the bytes present raises (TKVIndexObject).

#include <cstdint>

#include "Bytewell/AnsiString.h"

namespace Sharevault {

// The plain decimal text of Value: no leading zeros, "-" for negatives.
Bytewell::AnsiString TxnDecimal(std::int64_t Value);
// A number read from a peer's decimal text; Default when the text is not a 32-bit integer.
std::int32_t TxnDecimalOr(const Bytewell::AnsiString& Text, std::int32_t Default);
// The whole "FtB" text asking for up to BlockSize bytes of FileName from Offset (its layout in
// DbTxnActions.cpp).
Bytewell::AnsiString TxnFileBlockRequest(const Bytewell::AnsiString& FileName, std::int64_t Offset,
                                         std::int32_t BlockSize);

}  // namespace Sharevault
