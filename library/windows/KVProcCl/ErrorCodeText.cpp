#include "KVProcCl/ErrorCodeText.h"

#include <string>
#include <string_view>

#include "KVWinInetErrors/WinINetErrorString.h"
#include "Platform/SystemError.h"

namespace KVProcCl {

AnsiString ErrorCodeText(int Code) {
  // The last error is a system error number: never one of the internet transport's codes.
  if (Code >= KVWinInetErrors::InternetErrorBase && Code <= KVWinInetErrors::InternetErrorLast) {
    return KVWinInetErrors::WinINetErrorString(Code);
  }
  std::string Text = Platform::SystemErrorText(Code);
  // 256 bytes: the message buffer the callers' texts were written for.
  if (Text.size() > 256) Text.resize(256);
  return AnsiString(std::string_view(Text));
}

}  // namespace KVProcCl
