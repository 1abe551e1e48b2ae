/*
 * Builds the number parts of transaction texts, in decimal or as fixed-width bytes with the low
 * byte first, and reads a peer's decimal number with a fallback. The functions share no state.
 */
#include "Sharevault/TransactionTextParts.h"

#include <string>

#include "Platform/PlatformText.h"
#include "Sharevault/TransactionCodes.h"

namespace Sharevault {

namespace {

void PutLittleEndian(std::string& Out, std::uint64_t Value, int Width) {
  for (int I = 0; I < Width; ++I) Out.push_back(static_cast<char>(Value >> (8 * I)));
}

}  // namespace

Bytewell::AnsiString TxnDecimal(std::int64_t Value) {
  return Bytewell::AnsiString(std::string_view(std::to_string(Value)));
}

std::int32_t TxnDecimalOr(const Bytewell::AnsiString& Text, std::int32_t Default) {
  // Bytes widened one to one: a byte above 127 is no digit in any reading.
  const std::string_view Bytes = Text.View();
  std::u16string Wide(Bytes.size(), u'\0');
  for (std::size_t I = 0; I < Bytes.size(); ++I) {
    Wide[I] = static_cast<char16_t>(static_cast<unsigned char>(Bytes[I]));
  }
  return Platform::StrToIntDef(Wide, Default);
}

Bytewell::AnsiString TxnFileBlockRequest(const Bytewell::AnsiString& FileName, std::int64_t Offset,
                                         std::int32_t BlockSize) {
  std::string Body;
  PutLittleEndian(Body, static_cast<std::uint32_t>(BlockSize), 4);
  // The cast keeps a negative offset's bits as they are. Offset 0x0102030405 goes out as 05 04 03
  // 02 01 00 00 00, and a block size of 100000 as A0 86 01 00.
  PutLittleEndian(Body, static_cast<std::uint64_t>(Offset), 8);
  Body.push_back('^');
  return cReadFileTransferBlock() + Bytewell::AnsiString(std::string_view(Body)) + FileName;
}

}  // namespace Sharevault
