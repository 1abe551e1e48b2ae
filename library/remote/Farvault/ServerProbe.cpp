#include "Farvault/ServerProbe.h"

#include "KVIntnet/TGeneralTCPIPAccess.h"

namespace Farvault {

bool ProbeServerAt(const Bytewell::AnsiString& ACurrentServer, int AServerPort, int ASecondsToWait,
                   Bytewell::AnsiString& AErrorResponse) {
  AErrorResponse = Bytewell::AnsiString();
  KVIntnet::TGeneralTCPIPAccess Access;
  Access.SetSecondsToWait(ASecondsToWait);
  // TestPort closes what it opened; the client goes (its worker joined) when this returns.
  const bool Answered = Access.TestPort(AErrorResponse, AServerPort, ACurrentServer);
  return Answered && AErrorResponse.IsEmpty();
}

}  // namespace Farvault
