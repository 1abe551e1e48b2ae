#pragma once
// The text for an error code, the system's or the internet transport's.
// Any thread; raises nothing of its own.

#include "Bytewell/AnsiString.h"

namespace KVProcCl {

using Bytewell::AnsiString;

// Code 0 means the last error of the calling thread (errno). Codes 12000 to 12175 are the
// internet transport's (KVWinInetErrors::WinINetErrorString); any other code gets the system's
// message, at most 256 bytes: 2 gives "No such file or directory".
AnsiString ErrorCodeText(int Code);

}  // namespace KVProcCl
