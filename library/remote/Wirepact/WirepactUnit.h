#pragma once
// Shut-down of the remote protocol unit. A program that used the TCP transport (a client, or
// the relayhost server) calls it once at its end, after its connections are gone:
//
//   Wirepact::WirepactShutDown();   // "StreamCount::" + n to the debug output when n != 0
//
// A count left above 0 names client sockets that were never closed. Only the first call in a
// process reports; later ones do nothing. Any thread; never throws. Start-up has nothing to
// do.

namespace Wirepact {

void WirepactShutDown();

}  // namespace Wirepact
