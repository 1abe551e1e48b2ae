#pragma once
// Helpers shared by the unit's tests: byte strings from literals with zero bytes, a receiver
// that reads a frame as a transport does, and a whole chunk run of a reply.

#include <string>
#include <string_view>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Cipherpad/Scrambler.h"
#include "Platform/Exception.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/TransactionChunks.h"
#include "Wirepact/TransactionFrame.h"

namespace WirepactTesting {

using Bytewell::AnsiString;

// The bytes of a literal, zero bytes included: Bytes("\x00\x01"s) or Bytes(std::string(...)).
inline AnsiString Bytes(const std::string& S) { return AnsiString(std::string_view(S)); }

struct TReceived {
  Wirepact::TTransactionTypes Kind{};
  AnsiString Code;
  AnsiString Body;
};

// Reads Frame as a transport does: the head, then the body and its end byte, the body
// unscrambled with the session key unless it is an error reply or a handshake.
inline TReceived ReceiveFrame(const AnsiString& Frame, const AnsiString& SessionKey) {
  std::uint32_t Size = 0;
  TReceived R;
  AnsiString Data;
  const std::string_view View = Frame.View();
  Wirepact::DecodeTransactionStart(
      std::span<const Bytewell::Byte>(reinterpret_cast<const Bytewell::Byte*>(View.data()),
                                      View.size()),
      static_cast<int>(View.size()), Size, R.Kind, R.Code, Data);
  if (Data.GetLength() != static_cast<int>(Size) + 1 ||
      Data[Data.GetLength() - 1] != Sharevault::CTransactionEnd)
    throw Platform::Exception("frame not whole");
  R.Body = AnsiString(Data.View().substr(0, Size));
  if (R.Kind != Wirepact::TTransactionTypes::FlgError &&
      R.Kind != Wirepact::TTransactionTypes::NewCon && !SessionKey.IsEmpty()) {
    R.Body.UniqueString();
    Cipherpad::encrypt(Size, R.Body.Pointer(), static_cast<std::uint16_t>(SessionKey.GetLength()),
                       SessionKey.Pointer());
  }
  return R;
}

// The chunk transaction texts of a reply text, as the server's host makes them.
inline std::vector<AnsiString> ChunkTexts(AnsiString Text) {
  std::vector<AnsiString> Chunks;
  std::uint16_t Number = 0;
  do Chunks.push_back(Wirepact::GenerateTransactionChunkData(Text, Number));
  while (!Text.IsEmpty());
  return Chunks;
}

// The body of a chunk transaction text (without its "Ptd").
inline AnsiString ChunkBody(const AnsiString& ChunkText) {
  return AnsiString(ChunkText.View().substr(3));
}

// A reply text of Length bytes: Code, then bytes that vary with their position.
inline AnsiString ReplyText(std::string_view Code, int Length) {
  std::string Text(static_cast<std::size_t>(Length), '\0');
  Text.replace(0, 3, Code);
  for (int I = 3; I < Length; ++I)
    Text[static_cast<std::size_t>(I)] = static_cast<char>(I * 7 + I / 251);
  return AnsiString(std::string_view(Text));
}

}  // namespace WirepactTesting
