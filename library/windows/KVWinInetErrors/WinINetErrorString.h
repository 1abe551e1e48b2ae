#pragma once
// Texts for the error codes of the internet transport, which numbers its errors 12000 to 12175
// apart from the system's own. Pure: any thread; raises nothing of its own.

#include "Bytewell/AnsiString.h"

namespace KVWinInetErrors {

using Bytewell::AnsiString;

// The lowest and highest code of the internet transport's range.
inline constexpr int InternetErrorBase = 12000;
inline constexpr int InternetErrorLast = 12175;

// 12029 (the connection could not be made) gives "The attempt to connect to the server
// failed."; every other code of the range "Add Error To WinINetErrorString:" followed by the
// code; a code outside the range an empty text.
AnsiString WinINetErrorString(int Code);

}  // namespace KVWinInetErrors
