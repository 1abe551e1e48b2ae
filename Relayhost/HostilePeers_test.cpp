// The relayhost program against peers that do not play by the protocol, on loopback: frames
// announced and never sent, handshakes that never end, strangers' handshakes, and what each
// costs the server in memory and in places for well-behaved clients.

#include <chrono>
#include <fstream>
#include <thread>

#include "Relayhost/HostLimits.h"
#include "Relayhost/HostTestSupport.h"
#include "Sharevault/TransactionCodes.h"

namespace {

using RelayhostTesting::Frame;
using RelayhostTesting::FreshStartKey;
using RelayhostTesting::HostTest;
using RelayhostTesting::Le32;
using RelayhostTesting::TWireClient;

using HostilePeers = HostTest;

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// The resident memory of process Pid, in KiB (VmRSS); 0 when it cannot be read.
long ResidentKiB(int Pid) {
  std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmRSS:", 0) == 0) return std::stol(Line.substr(6));
  return 0;
}

// The most resident memory Pid shows while it is watched for Ms milliseconds.
long PeakResidentKiB(int Pid, int Ms) {
  long Peak = 0;
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < End) {
    Peak = std::max(Peak, ResidentKiB(Pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Peak;
}

TEST_F(HostilePeers, BeforeAHandshakeOnlyAFrameOfAHandshakesSizeIsTaken) {
  auto Program = StartProgram({"--frame-idle-ms", "30000"});
  // Larger than any handshake: closed unanswered, whether the body comes or is only announced.
  TWireClient Sent(Port);
  Sent.Send(Frame("Sct", std::string(Relayhost::MaxHandshakeBodySize + 1, 'x')));
  EXPECT_TRUE(Sent.ClosedByServer());
  TWireClient Announced(Port);
  Announced.Send("<" + Le32(1024 * 1024) + "Got");
  EXPECT_TRUE(Announced.ClosedByServer(5000));
  EXPECT_TRUE(Contains(LogText(), ": frame of 8193 bytes before a handshake")) << LogText();
  EXPECT_TRUE(Contains(LogText(), ": frame of 1048576 bytes before a handshake")) << LogText();

  // A handshake of the largest size is still read and answered.
  TWireClient Largest(Port);
  Largest.Send(Frame("Sct", std::string(Relayhost::MaxHandshakeBodySize, 'x')));
  EXPECT_EQ(Largest.ReadFrame().Code, "Sct");
}

TEST_F(HostilePeers, AnnouncedFramesCostMemoryOnlyAsTheirBytesArrive) {
  auto Program = StartProgram({"--frame-idle-ms", "30000"});
  // Admitted sessions may send large frames; one of 300000 bytes comes in pieces and is served.
  auto Large = Admitted();
  EXPECT_EQ(Large->Request("Lsd", std::string(300000, 'L')).Code, "Lsd");

  const long Before = ResidentKiB(Program->Pid());
  ASSERT_GT(Before, 0);
  std::vector<std::unique_ptr<TWireClient>> Clients;
  for (int I = 0; I < 40; ++I) {
    Clients.push_back(Admitted());
    Clients.back()->Send("<" + Le32(Sharevault::MaxTransactionBodySize) + "Put");
  }
  // 40 frames of 32 MiB made room for ahead of their bytes would take 1.25 GiB.
  const long Grown = PeakResidentKiB(Program->Pid(), 2000) - Before;
  EXPECT_LT(Grown, 128 * 1024) << Grown << " KiB more resident memory";
  // The sessions are still served once their frames are given up.
  EXPECT_EQ(Large->Request("Got", "").Code, "Got");
}

}  // namespace
