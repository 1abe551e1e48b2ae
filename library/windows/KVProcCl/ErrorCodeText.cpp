#include "KVProcCl/ErrorCodeText.h"

#include <string_view>

#include "KVWinInetErrors/WinINetErrorString.h"
#include "Platform/SystemErrorText.h"

namespace KVProcCl {

AnsiString ErrorCodeText(int Code) {
  if (Code == 0) Code = Platform::GetLastOSError();  // first, before anything else fails
  if (Code >= KVWinInetErrors::InternetErrorBase && Code <= KVWinInetErrors::InternetErrorLast) {
    return KVWinInetErrors::WinINetErrorString(Code);
  }
  return AnsiString(std::string_view(Platform::SysErrorMessage(Code)));
}

}  // namespace KVProcCl
