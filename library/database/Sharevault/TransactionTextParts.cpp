#include "Sharevault/TransactionTextParts.h"

#include <string>

#include "Platform/PlatformText.h"

namespace Sharevault {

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

}  // namespace Sharevault
