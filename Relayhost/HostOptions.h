#pragma once
// The server's settings and its command line:
//
//   relayhost --serve DIR[,DIR...] [--tcp-port N] [--http-port M] [--http-path PATH]
//             [--default-personality-file FILE] [--vsa FILE] [--timer-ms N] [--test-fixed-key]
//             [--refuse-anonymous] [--bind ADDR] [--log FILE]
//             [--max-handshakes-per-minute N] [--frame-idle-ms N]
//             [--handshake-ms N] [--fresh-session-ms N]
//             [--max-unadmitted N] [--max-unadmitted-per-address N]
//             [--http-head-ms N] [--http-body-ms N] [--http-connections-per-address N]
//             [--tls-cert FILE --tls-key FILE]
//
// A value follows its option as the next argument or after "=". Ports: 0 asks the system for
// a free one (printed once listening). At least one of the two fronts is asked for. With a
// certificate chain and its key (PEM files), the HTTP gateway speaks https. The default personality
// is a secret shared with the applications: it comes from a file or from the environment variable
// RELAYHOST_DEFAULT_PERSONALITY, never from the command line, which every user of the machine
// can read.
//
// The command line is read with CLI11; "--help" asks for the usage (every option with its
// help text).
//
// A value object; parsing is thread-safe. ParseHostCommandLine raises EHostUsage with one line
// saying what is wrong, and EHostHelp with the usage when it was asked for.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Exception.h"

namespace Relayhost {

class EHostUsage : public Platform::Exception {
 public:
  using Platform::Exception::Exception;
};

// The usage, asked for with --help: its message is the text to print.
class EHostHelp : public Platform::Exception {
 public:
  using Platform::Exception::Exception;
};

struct THostOptions {
  std::vector<std::string> ServedFolders;
  int TcpPort = -1;  // -1: no TCP front
  int HttpPort = -1;
  std::string HttpPath = "/cgi-bin/Relaygate.exe";
  std::string TlsCertFile;
  std::string TlsKeyFile;
  std::string DefaultPersonalityFile;
  std::string VsaFile;  // empty: beside the program, under its name with ".vsa"
  int TimerMs = 1000;
  bool TestFixedKey = false;
  bool RefuseAnonymous = false;
  std::string Bind = "127.0.0.1";
  std::string LogFile;  // empty: standard error
  int MaxHandshakesPerMinute = 120;
  // How long a frame may stall half-read before its connection is closed.
  int FrameIdleMs = 30000;
  // How long a TCP connection has from its accept to its whole handshake.
  int HandshakeMs = 5000;
  // How long a session that has made no request since its handshake is kept.
  int FreshSessionMs = 30000;
  // TCP connections not yet admitted by a handshake: at most this many at once, and at most
  // this many from one address. They never take an admitted client's place.
  int MaxUnadmitted = 256;
  int MaxUnadmittedPerAddress = 8;
  // The HTTP gateway: how long a request's head and its body may take to come, and how many
  // connections one address may hold.
  int HttpHeadMs = 10000;
  int HttpBodyMs = 120000;
  int HttpConnectionsPerAddress = 32;

  // Set only by the tests in process, never from the command line.
  // The length of one wait period for a reply, and the longest wait for one reply.
  int WaitPeriodMs = 500;
  int MaxWaitMs = 300000;
  // How long an HTTP session may stay idle.
  std::int64_t HttpIdleMs = 30 * 60 * 1000;
  // How long the gateway keeps a connection for its next request once the peer has taken the
  // last reply, and for how long a peer may take nothing of a reply.
  int HttpKeepAliveMs = 5000;
  int HttpWriteMs = 60000;
  // The gateway's workers and its budget for large bodies in flight together.
  int HttpWorkers = 8;
  std::size_t HttpBodyBudget = 96u * 1024u * 1024u;
};

// Args are the arguments without the program name.
THostOptions ParseHostCommandLine(const std::vector<std::string>& Args);

}  // namespace Relayhost
