#include "Wirepact/TransactionChunks.h"

#include <cstring>
#include <string>

#include "Platform/Exception.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/WireBytes.h"

namespace Wirepact {

using Sharevault::CTransactionEnd;
using Sharevault::CTransactionStart;
using Sharevault::MaxDataChunk;

namespace {

// The chunk field of the last chunk carries this on top of its number.
constexpr std::uint32_t LastChunkFlag = 0xF0000000u;
// Chunk fields above this mark the last chunk.
constexpr std::uint32_t HighestChunkNumber = 0x0FFFFFFFu;
// The longest frame a reassembly may build.
constexpr std::uint64_t MaxFrameSize = std::uint64_t{Sharevault::MaxTransactionBodySize} + 9;

[[noreturn]] void Refuse(const std::string& Why) {
  throw Platform::Exception("BuildFullTransaction:" + Why);
}

}  // namespace

AnsiString GenerateTransactionChunkData(AnsiString& Text, std::uint16_t& ChunkNumber) {
  const std::uint32_t L = static_cast<std::uint32_t>(Text.GetLength());
  const bool First = ChunkNumber == 0;
  std::uint32_t BodyLength = 0;
  if (First) {
    if (L < MaxDataChunk) throw Platform::Exception("Chunk<MaxDataChunk on 0");
    TTransactionTypes Kind{};
    const std::string_view Code = Text.View().substr(0, 3);
    if (!TryDecodeTransactionType(Code, Kind))
      throw Platform::Exception("GenerateTransactionChunkData:No Valid Transaction::" +
                                std::string(Code));
    BodyLength = L - 3;
  }
  const bool Last = L <= MaxDataChunk;
  const std::uint32_t Taken = Last ? L : MaxDataChunk;
  const std::uint32_t Field = ChunkNumber + (Last ? LastChunkFlag : 0u);
  const std::uint32_t D = Taken + (First ? 5u : 0u) + (Last ? 1u : 0u);

  AnsiString Chunk;
  Chunk.SetStrLength(static_cast<int>(3 + 4 + 4 + D));
  Bytewell::Byte* P = Chunk.Pointer();
  std::memcpy(P, "Ptd", 3);
  PutUInt32(P + 3, Field);
  PutUInt32(P + 7, D);
  Bytewell::Byte* Data = P + 11;
  if (First) {
    *Data++ = CTransactionStart;
    PutUInt32(Data, BodyLength);
    Data += 4;
  }
  if (Taken > 0) std::memcpy(Data, Text.Pointer(), Taken);
  Data += Taken;
  if (Last) *Data = CTransactionEnd;

  Text = Last ? AnsiString() : AnsiString(Text.View().substr(Taken));
  ++ChunkNumber;
  return Chunk;
}

// Texts raised, each after "BuildFullTransaction:":
//   "Too Little Data::" + body    a chunk body under 8 bytes
//   "Bad DataSz"                  the body is not D + 8 bytes long
//   "Chunk too long"              D above MaxChunkDataSize
//   "First chunk not first"       chunk 0 after other chunks
//   "Last chunk not Terminated"   a last chunk whose data does not end with ">"
//   "Chunk out of order"          a chunk number other than the one expected
//   "Transaction too long"        the reassembly would pass the longest frame
//   ":DecodeTransactionStart::" + "BuildFullTransaction:No Start Char", the code's decode text,
//                                 or "Body Size Mismatch Sz=<B> Got=<bytes>" for a finished
//                                 frame whose body length field disagrees with its body
AnsiString BuildFullTransaction(AnsiString SoFar, const AnsiString& ChunkBody,
                                std::uint16_t& NextChunk, TTransactionTypes& Kind,
                                AnsiString& Code) {
  Code = AnsiString();
  const int BodyLength = ChunkBody.GetLength();
  if (BodyLength < 8) Refuse("Too Little Data::" + ChunkBody.ToStdString());
  const Bytewell::Byte* P = ChunkBody.Pointer();
  std::uint32_t Number = GetUInt32(P);
  std::uint32_t D = GetUInt32(P + 4);
  if (static_cast<std::uint64_t>(BodyLength) != std::uint64_t{D} + 8) Refuse("Bad DataSz");
  if (D > Sharevault::MaxChunkDataSize) Refuse("Chunk too long");
  if (Number == 0 && !SoFar.IsEmpty()) Refuse("First chunk not first");

  const bool Last = Number > HighestChunkNumber;
  if (Last) {
    Number -= LastChunkFlag;  // unsigned: wraps as the field's 32 bits do
    if (ChunkBody[BodyLength - 1] != CTransactionEnd) Refuse("Last chunk not Terminated");
    --D;  // D >= 1 here: with D = 0 the last byte is part of D's own field, which is 0
  }
  if (Number != NextChunk) Refuse("Chunk out of order");
  ++NextChunk;

  if (static_cast<std::uint64_t>(SoFar.GetLength()) + D > MaxFrameSize)
    Refuse("Transaction too long");
  if (D > 0) SoFar += AnsiString(std::string_view(reinterpret_cast<const char*>(P) + 8, D));

  if (!Last) {
    Kind = TTransactionTypes::PartTrnData;
    return SoFar;
  }

  // The reassembly now holds "<", the 4-byte body length, the code and the body.
  try {
    if (SoFar.IsEmpty() || SoFar[0] != CTransactionStart)
      throw Platform::Exception("BuildFullTransaction:No Start Char");
    const int Length = SoFar.GetLength();
    const std::uint32_t B = Length >= 5 ? GetUInt32(SoFar.Pointer() + 1) : 0;
    const AnsiString NewCode(Length > 5 ? SoFar.View().substr(5, 3) : std::string_view());
    Kind = DecodeTransactionType(NewCode);
    // A frame whose own length field disagrees with the body it carries is damaged: taking
    // either length would hand the engine a reply cut short or padded with a stray byte.
    if (std::uint64_t{B} != static_cast<std::uint64_t>(Length) - 8)
      throw Platform::Exception("Body Size Mismatch Sz=" + std::to_string(B) +
                                " Got=" + std::to_string(Length - 8));
    Code = NewCode;
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("BuildFullTransaction::DecodeTransactionStart::" + E.Message());
  }
  SoFar.Delete(0, 8);
  return SoFar;
}

}  // namespace Wirepact
