#pragma once
// The fixed limits the server holds every peer to, whichever front it comes through. Those a
// user may change are options (HostOptions.h); these are not.

#include <cstddef>
#include <cstdint>

namespace Relayhost {

// The largest body a connection may announce before its handshake is accepted. A handshake
// carries a personality and the client's path of its database: a few hundred bytes, 8 KiB
// at the very most. Anything larger before a session exists is no client of ours.
inline constexpr std::uint32_t MaxHandshakeBodySize = 8 * 1024;

// A frame's body is read in pieces of this size at most; the buffer grows with what arrived,
// never to the size the head announced before the bytes are there.
inline constexpr std::size_t FrameReadPiece = 64 * 1024;

}  // namespace Relayhost
