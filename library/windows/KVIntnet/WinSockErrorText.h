#pragma once
// The texts of socket error codes, numbered as the Windows socket layer numbers them (10004 to
// 10093), and the mapping of this system's error numbers onto those codes. Pure: any thread;
// raises nothing.

#include <system_error>

#include "Bytewell/AnsiString.h"

namespace KVIntnet {

using Bytewell::AnsiString;

// The text of a code of the table, else "Error Not Known #=" + the code (10061, a refused
// connection, has no text of its own).
AnsiString WinSockErrorText(int ACode);

// The socket code nearest to a system error: refused 10061, timed out 10060, network unreachable
// 10051, host unreachable 10065, reset 10054, address in use 10048. Any other error keeps its
// own number, which the table does not know.
int WinSockCodeOf(const std::error_code& AError);

}  // namespace KVIntnet
