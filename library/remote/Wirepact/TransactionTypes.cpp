/*
 * Maps transaction kinds to their codes and back through one table in which a kind's ordinal is
 * the index. Decoding is a linear search, and the raising form wraps the quiet one.
 */
#include "Wirepact/TransactionTypes.h"

#include "Platform/Exception.h"
#include "Sharevault/TransactionCodes.h"

namespace Wirepact {

// Catches a table and a count that drift apart; the order of the entries is not checked.
static_assert(Sharevault::TransactionCodeTable.size() == TransactionTypeCount);

AnsiString TransactionCode(TTransactionTypes Kind) {
  // at() checks the index, so a value cast from beyond the table raises instead of reading past
  // it.
  return AnsiString(Sharevault::TransactionCodeTable.at(static_cast<std::size_t>(Kind)));
}

bool TryDecodeTransactionType(std::string_view Code, TTransactionTypes& Kind) noexcept {
  if (Code.size() != 3) return false;
  for (std::size_t I = 0; I < Sharevault::TransactionCodeTable.size(); ++I) {
    if (Sharevault::TransactionCodeTable[I] == Code) {
      Kind = static_cast<TTransactionTypes>(I);
      return true;
    }
  }
  return false;
}

TTransactionTypes DecodeTransactionType(const AnsiString& Code) {
  if (Code.GetLength() != 3) throw Platform::Exception("DecodeTransactionType");
  TTransactionTypes Kind{};
  if (!TryDecodeTransactionType(Code.View(), Kind))
    throw Platform::Exception("DecodeTransactionType::<" + Code.ToStdString() + ">");
  return Kind;
}

}  // namespace Wirepact
