#include "Wirepact/TransactionTypes.h"

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Sharevault/TransactionCodes.h"

namespace {

using Wirepact::AnsiString;
using Wirepact::DecodeTransactionType;
using Wirepact::TTransactionTypes;

TEST(TransactionTypes, EveryCodeDecodesToItsKindInOrdinalOrder) {
  // The ordinal is the stored value: this order is part of the wire format.
  const char* Codes[] = {"Bit", "Sit", "Cit", "Blt", "Lrt", "Got", "Lut", "Pot", "Put", "Rot",
                         "Rst", "Sct", "Ptd", "Smp", "Dot", "Edb", "Eml", "Err", "FtB", "Lsd"};
  // A fatal check, because the loop below indexes Codes up to TransactionTypeCount and would read
  // past a shorter table.
  ASSERT_EQ(std::size(Codes), static_cast<std::size_t>(Wirepact::TransactionTypeCount));
  for (int I = 0; I < Wirepact::TransactionTypeCount; ++I) {
    const auto Kind = static_cast<TTransactionTypes>(I);
    EXPECT_EQ(DecodeTransactionType(AnsiString(Codes[I])), Kind) << Codes[I];
    EXPECT_EQ(Wirepact::TransactionCode(Kind), AnsiString(Codes[I]));
  }
  // The loop knows the kinds only as cast numbers, so swapped enumerator names would pass it.
  // These three lines tie names to codes: "Put" is entry 8, "Sct" entry 11 and "Err" entry 17.
  EXPECT_EQ(DecodeTransactionType(AnsiString("Put")), TTransactionTypes::PutObj);
  EXPECT_EQ(DecodeTransactionType(AnsiString("Sct")), TTransactionTypes::NewCon);
  EXPECT_EQ(DecodeTransactionType(AnsiString("Err")), TTransactionTypes::FlgError);
}

TEST(TransactionTypes, EngineCodeFunctionsNameTheSameCodes) {
  using namespace Sharevault;
  // The entries stand in ordinal order, one for each type, since the loop uses the index as the
  // expected kind: cPopStmTransaction() at index 7 must decode to the same kind as "Pot".
  const AnsiString Functions[] = {cBuildIndexTransaction(),
                                  cSaveIndexfileTransaction(),
                                  cClassIndexTransaction(),
                                  cBuildNewLockFileTransaction(),
                                  cLoadRegisterObjectTransaction(),
                                  cGetTotalObjectsTransaction(),
                                  cLockUnlockIndexTransaction(),
                                  cPopStmTransaction(),
                                  cPutStmTransaction(),
                                  cRegisterObjectTransaction(),
                                  cRefreshSupIndexList(),
                                  cStartConnection(),
                                  cPartTransactionData(),
                                  cSimpleRemoteAction(),
                                  cDeleteIndexObjTransaction(),
                                  cEmailAllDbFiles(),
                                  cEmailStartFiles(),
                                  cReturnError(),
                                  cReadFileTransferBlock(),
                                  cLogServerDetails()};
  for (int I = 0; I < Wirepact::TransactionTypeCount; ++I)
    EXPECT_EQ(DecodeTransactionType(Functions[I]), static_cast<TTransactionTypes>(I));
}

TEST(TransactionTypes, RefusesCodesOfOtherLengthsAndUnknownCodes) {
  // The message tells which check refused the text: a wrong length gives the bare function name,
  // while three characters that match no code are quoted in angle brackets.
  const struct {
    const char* Code;
    const char* Message;
  } Cases[] = {
      {"", "DecodeTransactionType"},
      {"Pu", "DecodeTransactionType"},
      {"Putt", "DecodeTransactionType"},
      {"put", "DecodeTransactionType::<put>"},  // codes are case-sensitive
      {"Zzz", "DecodeTransactionType::<Zzz>"},
  };
  for (const auto& Case : Cases) {
    try {
      // Getting past this call means the code was accepted. ADD_FAILURE records that without
      // leaving the loop, so the remaining cases still run.
      DecodeTransactionType(AnsiString(Case.Code));
      ADD_FAILURE() << "accepted " << Case.Code;
    } catch (const Platform::Exception& E) {
      EXPECT_EQ(E.Message(), Case.Message);
    }
  }
}

}  // namespace
