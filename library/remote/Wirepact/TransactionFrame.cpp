/*
 * Builds frames around transaction texts, reads frame heads back, and cuts byte ranges out of
 * strings. PackTransaction settles the code and checks the lengths before it fills a single
 * allocation, and scrambles the body last. DecodeTransactionStart reads the head and whatever part
 * of the body is at hand; it neither unscrambles that part nor checks the end byte.
 */
#include "Wirepact/TransactionFrame.h"

#include <climits>
#include <cstring>
#include <string>

#include "Cipherpad/Scrambler.h"
#include "Platform/Exception.h"
#include "Sharevault/TxnSzRecord.h"
#include "Wirepact/WireBytes.h"

namespace Wirepact {

AnsiString PackTransaction(const AnsiString& Text, const AnsiString& Key) {
  try {
    const std::string_view Input = Text.View();
    // The working text is Text itself, or "Smp" + Text; it is never built separately: the frame
    // is allocated once and the body scrambled in place inside it.
    bool WithSmp = Input.size() < 3;
    TTransactionTypes Kind = TTransactionTypes::SmpAct;
    if (!WithSmp && !TryDecodeTransactionType(Input.substr(0, 3), Kind)) {
      WithSmp = true;
      Kind = TTransactionTypes::SmpAct;
    }
    const std::size_t WorkingLength = Input.size() + (WithSmp ? 3 : 0);
    // Cannot wrap below zero, because a text under 3 bytes has "Smp" added: "ab" gives 5 - 3 = 2,
    // "Got" gives 0.
    const std::size_t N = WorkingLength - 3;
    // The length is cast to 16 bits further down, where 65536 would become 0.
    if (Key.GetLength() > 0xFFFF) throw Platform::Exception("Session key longer than 65535 bytes");
    // The frame length N + 9 has to fit the int that SetStrLength takes.
    if (N > static_cast<std::size_t>(INT_MAX) - 9)
      throw Platform::Exception("Transaction too long");

    AnsiString Frame;
    Frame.SetStrLength(static_cast<int>(N + 9));
    Byte* P = Frame.Pointer();
    P[0] = CTransactionStart;
    PutUInt32(P + 1, static_cast<std::uint32_t>(N));
    Byte* Working = P + 5;
    if (WithSmp) {
      std::memcpy(Working, "Smp", 3);
      Working += 3;
    }
    if (!Input.empty()) std::memcpy(Working, Input.data(), Input.size());
    P[N + 8] = CTransactionEnd;

    // Works in place, so the body must already be copied. P + 8 lies past the code, which stays
    // readable without the key.
    if (!Key.IsEmpty() && N > 0 && Kind != TTransactionTypes::NewCon &&
        Kind != TTransactionTypes::FlgError)
      Cipherpad::encrypt(N, P + 8, static_cast<std::uint16_t>(Key.GetLength()), Key.Pointer());
    return Frame;
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("PackTransaction::<" + Text.ToStdString() + ">" +
                              " Message::" + E.Message());
  }
}

void DecodeTransactionStart(std::span<const Byte> Buffer, int Count, std::uint32_t& Size,
                            TTransactionTypes& Kind, AnsiString& Code, AnsiString& Data) {
  // Cleared first, so a refused head leaves both empty; Size may already hold the announced length
  // by then.
  Code = AnsiString();
  Data = AnsiString();
  if (Count < 0) Count = 0;
  if (static_cast<std::size_t>(Count) > Buffer.size()) Count = static_cast<int>(Buffer.size());
  if (Count < 8 || Buffer[0] != CTransactionStart) {
    // The bytes shown are those of the buffer, valid or not, as far as the buffer reaches.
    std::string Message = "Invalid Transaction Sz=" + std::to_string(Count) + " Start=";
    if (!Buffer.empty()) Message += static_cast<char>(Buffer[0]);
    Message += "  Type::";
    for (std::size_t I = 5; I < 8 && I < Buffer.size(); ++I)
      Message += static_cast<char>(Buffer[I]);
    throw Platform::Exception(Message);
  }
  try {
    Size = GetUInt32(Buffer.data() + 1);
    // Has to precede the Size + 1 below, which would wrap to 0 for 4294967295.
    if (Size > Sharevault::MaxTransactionBodySize)
      throw Platform::Exception("Transaction too long Sz=" + std::to_string(Size));
    std::uint64_t DataLength = static_cast<std::uint64_t>(Count) - 8;
    // With Size 10 and 28 bytes read, 20 follow the head and 11 are kept.
    if (DataLength > static_cast<std::uint64_t>(Size) + 1) DataLength = Size + 1;
    const AnsiString NewCode(std::string_view(reinterpret_cast<const char*>(Buffer.data()) + 5, 3));
    Kind = DecodeTransactionType(NewCode);
    Code = NewCode;
    Data = AnsiString(std::string_view(reinterpret_cast<const char*>(Buffer.data()) + 8,
                                       static_cast<std::size_t>(DataLength)));
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("DecodeTransactionStart::" + E.Message());
  }
}

TArrayOfByte BufferFromString(const AnsiString& Text, int Start, int Count) {
  if (Start < 1) return {};
  // Counts the bytes from Start to the end: of 6 bytes, Start 3 leaves 4 and Start 7 leaves 0.
  const std::int64_t Available = static_cast<std::int64_t>(Text.GetLength()) - Start + 1;
  const std::int64_t Taken = Count < Available ? Count : Available;
  // Catches a Start past the end and a zero or negative Count alike.
  if (Taken < 1) return {};
  const Byte* First = Text.Pointer() + (Start - 1);
  return TArrayOfByte(First, First + Taken);
}

AnsiString DebugNonRandomKey() { return AnsiString(Sharevault::DebugNonRandomKeyText); }

}  // namespace Wirepact
