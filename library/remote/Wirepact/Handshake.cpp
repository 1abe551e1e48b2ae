/*
 * Makes the client's first message. NewStartKey picks a key; HandshakeRequestText lays out the
 * personality and file name and has ScrambleWithStartKey XOR them with it. The caller must keep
 * the key, since the reply is unscrambled with it.
 */
#include "Wirepact/Handshake.h"

#include <bit>
#include <cstdint>
#include <random>

#include "Cipherpad/Scrambler.h"
#include "Platform/Clock.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/RemoteDb.h"

namespace Wirepact {

Platform::TDateTime NewStartKey() {
  std::random_device Source;
  std::uniform_real_distribution<double> Fraction(0.0, 1.0);
  const double JitterDays = Fraction(Source) / 86400.0;
  return Platform::Now() + Sharevault::StartupKeyOffsetDays + JitterDays;
}

void ScrambleWithStartKey(AnsiString& Data, Platform::TDateTime Key) {
  if (Data.IsEmpty()) return;
  const std::uint64_t Bits = std::bit_cast<std::uint64_t>(Key);
  Bytewell::Byte KeyBytes[8];
  // Shifting puts the lowest byte first whatever the machine's byte order, as LittleEndian64 on
  // the server expects.
  for (int I = 0; I < 8; ++I) KeyBytes[I] = static_cast<Bytewell::Byte>(Bits >> (8 * I));
  Data.UniqueString();
  Cipherpad::encrypt(static_cast<std::size_t>(Data.GetLength()), Data.Pointer(), 8, KeyBytes);
}

AnsiString HandshakeRequestText(const AnsiString& Personality, const AnsiString& DbFileName,
                                Platform::TDateTime StartKey) {
  // The personality marker must come first: the server tests its candidates against the first 16
  // bytes.
  AnsiString Data = TRemoteDb::PersonalityAsTransactionData(Personality) +
                    TRemoteDb::FileNameAsTransactionData(DbFileName);
  ScrambleWithStartKey(Data, StartKey);
  return Sharevault::cStartConnection() + Data;
}

}  // namespace Wirepact
