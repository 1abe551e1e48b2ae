#pragma once
// ProbeServerAt: whether a server answers on a port, asked before a remote database is opened
// (the remote database's ConfirmServerAt).
// It opens a connection with the general TCP query client (KVIntnet) in probe mode and closes
// it again gracefully. It never raises for an unreachable server: the answer is False with the
// query client's error text, and any error text makes the answer False.
// Any thread (each call has a query client of its own).

#include "Bytewell/AnsiString.h"

namespace Farvault {

bool ProbeServerAt(const Bytewell::AnsiString& ACurrentServer, int AServerPort, int ASecondsToWait,
                   Bytewell::AnsiString& AErrorResponse);

}  // namespace Farvault
