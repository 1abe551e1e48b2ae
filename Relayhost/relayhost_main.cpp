// relayhost: the server for remote databases. See HostOptions.h for its command line and
// Host.h for what it does. Once listening it prints "tcp-port N" and "http-port M", each on a
// line of its own, for the fronts asked for; it
// stops on SIGTERM or SIGINT and then exits 0. Bad options or settings (a log it cannot write
// among them): one line on standard error, exit 2. A port or address that cannot be had: exit 1.

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <asio.hpp>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Platform/ProgramPath.h"
#include "Platform/TestTime.h"
#include "Relayhost/Host.h"
#include "Sharevault/SharevaultUnit.h"
#include "Wirepact/WirepactUnit.h"

namespace {

// The data versions the server's own stored objects are written with and read back from.
constexpr int CurrentDataVersion = 21900;
constexpr int LowestDataVersion = 18000;

int Fail(int Code, const std::string& Text) {
  std::fprintf(stderr, "relayhost: %s\n", Text.c_str());
  return Code;
}

}  // namespace

int main(int argc, char** argv) {
  // A test that starts the server may run its clock ahead (Platform/TestTime.h).
  Platform::TakeTestTimeFromEnvironment();
  // The signals are waited for from the start, so one that comes while the host starts is
  // not lost.
  asio::io_context Io;
  asio::signal_set Signals(Io, SIGTERM, SIGINT);
  int Caught = 0;
  Signals.async_wait([&Caught](const asio::error_code& Error, int Signal) {
    if (!Error) Caught = Signal;
  });

  Relayhost::THostSetup Setup;
  try {
    const std::vector<std::string> Args(argv + 1, argv + argc);
    Setup = Relayhost::ResolveHostSetup(Relayhost::ParseHostCommandLine(Args),
                                        Platform::UnicodeToUtf8(Platform::ProgramPath()));
  } catch (const Relayhost::EHostHelp& E) {
    std::fputs(E.Message().c_str(), stdout);
    return 0;
  } catch (const Relayhost::EHostUsage& E) {
    return Fail(2, E.Message());
  }

  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  Keepsake::SetCurrentVersion(CurrentDataVersion, LowestDataVersion);

  {
    std::unique_ptr<Relayhost::THost> Host;
    // The host opens its log when it is made: a log it cannot write is a bad setting.
    try {
      Host = std::make_unique<Relayhost::THost>(Setup);
    } catch (const Platform::Exception& E) {
      return Fail(2, E.Message());
    }
    try {
      Host->Start();
    } catch (const Platform::Exception& E) {
      return Fail(1, E.Message());
    }
    if (Host->TcpPort() >= 0) std::printf("tcp-port %d\n", Host->TcpPort());
    if (Host->HttpPort() >= 0) std::printf("http-port %d\n", Host->HttpPort());
    std::fflush(stdout);
    Io.run();
    Host->Log().Line(std::string("stopping on ") + (Caught == SIGINT ? "SIGINT" : "SIGTERM"));
    Host->Stop();
  }
  Keepsake::KeepsakeShutDown();
  Wirepact::WirepactShutDown();
  return 0;
}
