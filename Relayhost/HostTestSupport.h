#pragma once
// The tests' server setting: a scratch folder with a served folder holding two databases made
// by the engine, access rights beside it (outside the served folder) and a default personality
// file; a host in process on it, or the relayhost program started on it; RemoteClientTest makes
// the test process a remote database's client as well.
//
//   [AUTHORIZE]  TESTCLIENT01  OTHERCLIENT1  10.1.2.3  127.0.0.1
//   [DATABASES]  CLIENTS  OPENDB  GHOST (listed, but no file)
//   [CLIENTS]    TESTCLIENT01  10.1.2.3  127.0.0.1  APPLICATION DEFAULT
//   [OPENDB]     ALLOW ALL
//
// The default personality is HOSTDEFAULT9. CLIENTS is stored as "Clients.VDB", so it is found
// only by a match without regard to case.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVHTTPConnection/HttpStartUp.h"
#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Platform/Delay.h"
#include "PlatformTesting/ProgramUnderTest.h"
#include "PlatformTesting/TempDir.h"
#include "Relayhost/Host.h"
#include "Relayhost/RelayhostTesting.h"
#include "Sharevault/SharevaultUnit.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

#ifndef RELAYHOST_PROGRAM
#error "RELAYHOST_PROGRAM must name the relayhost program"
#endif

namespace RelayhostTesting {

inline const char* const ClientPersonality = "TESTCLIENT01";
inline const char* const DefaultPersonality = "HOSTDEFAULT9";

inline void MakeDatabase(const std::string& Base) {
  Sharevault::TKVMultiUserDBObjectFile Db;
  Db.Open(Bytewell::AnsiString(Base.c_str()), Sharevault::DbCreate);
}

// The byte at I of a long patterned reply, which tests check in samples.
inline char PatternByte(std::size_t I) { return static_cast<char>(I * 13 + I / 7); }

// Gives Host a "Pot" handler that answers with as many pattern bytes as the request's body
// says (in decimal): replies of any length on demand.
inline void ServePatternedReplies(Relayhost::THost& Host) {
  Host.SetTestHandler(Wirepact::TTransactionTypes::PopObj,
                      [](Wirepact::TRemoteDb&, Wirepact::TTransactionData& Txn) {
                        std::string Body(std::stoul(Txn.TrnData.ToStdString()), '\0');
                        for (std::size_t I = 0; I < Body.size(); ++I) Body[I] = PatternByte(I);
                        Txn.ResponseData = Bytewell::AnsiString(std::string_view(Body));
                        Txn.SetEvent();
                        return true;
                      });
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Keepsake::KeepsakeStartUp();
    Sharevault::SharevaultStartUp();
    if (Keepsake::CurrentVersion() == 0) Keepsake::SetCurrentVersion(21900, 18000);
    std::filesystem::create_directory(Served());
    MakeDatabase(Served() + "/Clients");
    MakeDatabase(Served() + "/OPENDB");
    PlatformTesting::WriteFileBytes(Vsa(),
                                    "[AUTHORIZE]\nTESTCLIENT01=\nOTHERCLIENT1=\n10.1.2.3=\n"
                                    "127.0.0.1=\n"
                                    "[DATABASES]\nCLIENTS=\nOPENDB=\nGHOST=\n"
                                    "[CLIENTS]\nTESTCLIENT01=\n10.1.2.3=\n127.0.0.1=\n"
                                    "APPLICATION DEFAULT=\n"
                                    "[OPENDB]\nALLOW ALL=\n");
    PlatformTesting::WriteFileBytes(Dir.File("personality"),
                                    std::string(DefaultPersonality) + "\n");
  }
  void TearDown() override { Keepsake::KeepsakeShutDown(); }

  std::string Served() const { return Dir.File("served"); }
  std::string Vsa() const { return Dir.File("rights.vsa"); }
  std::string LogFile() const { return Dir.File("host.log"); }
  std::string LogText() const { return PlatformTesting::ReadFileBytes(LogFile()); }

  // The program's arguments for this setting, Extra after them.
  std::vector<std::string> Arguments(const std::vector<std::string>& Extra = {}) const {
    std::vector<std::string> Args = {RELAYHOST_PROGRAM,
                                     "--serve",
                                     Served(),
                                     "--tcp-port",
                                     "0",
                                     "--vsa",
                                     Vsa(),
                                     "--log",
                                     LogFile(),
                                     "--default-personality-file",
                                     Dir.File("personality")};
    Args.insert(Args.end(), Extra.begin(), Extra.end());
    return Args;
  }

  // The program started on this setting, with Environment added to this process's (a test's
  // clock, say: PlatformTesting/ChildClock.h); Port is set from its "tcp-port N" line.
  std::unique_ptr<PlatformTesting::TProgramUnderTest> StartProgram(
      const std::vector<std::string>& Extra = {},
      const std::vector<std::pair<std::string, std::string>>& Environment = {}) {
    auto Program =
        std::make_unique<PlatformTesting::TProgramUnderTest>(Arguments(Extra), Environment);
    const std::string Line = Program->ReadLine(60000);
    EXPECT_EQ(Line.rfind("tcp-port ", 0), 0u) << Line;
    Port = std::stoi(Line.substr(9));
    return Program;
  }

  // The program started on this setting with its HTTP gateway on a free port as well; HttpPort
  // is set from the "http-port N" line that follows the tcp-port line.
  std::unique_ptr<PlatformTesting::TProgramUnderTest> StartProgramWithGateway() {
    auto Program = StartProgram({"--http-port", "0"});
    const std::string Line = Program->ReadLine(60000);
    EXPECT_EQ(Line.rfind("http-port ", 0), 0u) << Line;
    HttpPort = std::stoi(Line.substr(10));
    return Program;
  }
  // The gateway's address at HttpPort.
  std::string GatewayUrl() const {
    return "http://127.0.0.1:" + std::to_string(HttpPort) + "/cgi-bin/Relaygate.exe";
  }

  // A host in this process on this setting, started.
  std::unique_ptr<Relayhost::THost> StartHost(
      const std::function<void(Relayhost::THostOptions&)>& Adjust = {},
      const std::function<void(Relayhost::THost&)>& BeforeStart = {}) {
    std::vector<std::string> Args = Arguments();
    Args.erase(Args.begin());
    Relayhost::THostOptions Options = Relayhost::ParseHostCommandLine(Args);
    if (Adjust) Adjust(Options);
    auto Host = std::make_unique<Relayhost::THost>(Relayhost::ResolveHostSetup(Options, ""));
    if (BeforeStart) BeforeStart(*Host);
    Host->Start();
    Port = Host->TcpPort();
    return Host;
  }

  // A client admitted to CLIENTS.
  std::unique_ptr<TWireClient> Admitted() {
    auto Client = std::make_unique<TWireClient>(Port);
    const std::string Reply = Client->Handshake(ClientPersonality, "clients.vdb", FreshStartKey());
    EXPECT_EQ(Reply.substr(0, 2), "DS");
    return Client;
  }

  PlatformTesting::TTempDir Dir;
  int Port = 0;
  int HttpPort = 0;
};

inline bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// Under a sanitizer the programs keep shadow memory and freed blocks of their own, so their
// resident memory says nothing of what they hold: bounds on it are checked in plain builds only.
// GCC names the sanitizers with macros, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_HOST_TESTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_HOST_TESTS_SANITIZED 1
#endif
#endif
#ifdef KV_HOST_TESTS_SANITIZED
inline constexpr bool MemoryIsMeasurable = false;
#else
inline constexpr bool MemoryIsMeasurable = true;
#endif

// The resident memory of process Pid, in KiB (VmRSS); 0 when it cannot be read.
inline long ResidentKiB(int Pid) {
  std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmRSS:", 0) == 0) return std::stol(Line.substr(6));
  return 0;
}

// The most resident memory Pid shows while it is watched for Ms milliseconds.
inline long PeakResidentKiB(int Pid, int Ms) {
  long Peak = 0;
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < End) {
    Peak = std::max(Peak, ResidentKiB(Pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Peak;
}

// The setting with this test process as a remote database's client as well: the client's units
// started, its log (in the user's data folder) inside the test's folder, and the engine's retries
// for a held lock passing at once, so that a refusal shows without waiting.
class RemoteClientTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Farvault::FarvaultStartUp();
    KVHTTPConnection::HttpStartUp();
    setenv("XDG_DATA_HOME", Dir.File("data").c_str(), 1);
    Platform::SetDelay([](std::int64_t) {});
  }
  void TearDown() override {
    Platform::SetDelay(nullptr);
    KVHTTPConnection::HttpShutDown();
    Farvault::FarvaultShutDown();
    HostTest::TearDown();
  }

  // The text of the failure of Action; "no failure" when there is none.
  template <typename F>
  static std::string FailureOf(F Action) {
    try {
      Action();
    } catch (const std::exception& E) {
      return E.what();
    }
    return "no failure";
  }
};

}  // namespace RelayhostTesting
