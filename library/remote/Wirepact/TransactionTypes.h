#pragma once
// The kinds of transaction a remote database and its server exchange. The ordinal of a kind is
// its stored value and the position of its 3-character code in Sharevault's code table, so new
// kinds are only ever added at the end.
//
// Pure functions: thread-safe. DecodeTransactionType raises Platform::Exception.

#include <cstdint>

#include "Bytewell/AnsiString.h"

namespace Wirepact {

using Bytewell::AnsiString;

enum class TTransactionTypes : std::uint8_t {
  GetInxFl,         // "Bit" bring the server's index list up to an object number
  PutInxFl,         // "Sit" end of a remote bulk update: save the prime index
  GetClsIdx,        // "Cit" one step of a class walk
  GetLkFl,          // "Blt" client's register list to be written into the lock file
  GetRegObj,        // "Lrt" fetch the register list, optionally taking the register lock
  GetTotalObj,      // "Got" number of objects
  LkUkInxRc,        // "Lut" lock, unlock, force or query one record
  PopObj,           // "Pot" read one object's stream
  PutObj,           // "Put" write one object's stream
  RegObj,           // "Rot" add a class name to the register list
  RfshSupInx,       // "Rst" read or update one supplementary index
  NewCon,           // "Sct" connection handshake
  PartTrnData,      // "Ptd" one chunk of a long reply
  SmpAct,           // "Smp" simple remote action given as command text
  DelObj,           // "Dot" delete an object
  EmailAllDbFiles,  // "Edb" e-mail all database files
  EmailJobStart,    // "Eml" start the e-mail sender for pending jobs
  FlgError,         // "Err" error reply
  RdFileTrfBlk,     // "FtB" read one block of a server file
  LogServerData,    // "Lsd" server details for the log
};

inline constexpr int TransactionTypeCount = 20;

// The 3-character code of a kind.
AnsiString TransactionCode(TTransactionTypes Kind);

// The kind of a code, compared byte for byte (case-sensitive). Raises "DecodeTransactionType"
// when the code is not 3 bytes long, "DecodeTransactionType::<" + code + ">" when no kind has it.
TTransactionTypes DecodeTransactionType(const AnsiString& Code);

// The same without raising: false (Kind untouched) for anything DecodeTransactionType refuses.
bool TryDecodeTransactionType(std::string_view Code, TTransactionTypes& Kind) noexcept;

}  // namespace Wirepact
