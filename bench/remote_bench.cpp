// Remote saves and reads over loopback through the relayhost program, in microseconds per
// operation as one client sees them, with 1 client and with 8 at once:
//  - Save:    an object of the client's own saved again (a "Put" of the changed stream);
//  - SaveNew: a new object saved (a "Put" with number 0: numbered and written by the server);
//  - Read:    an object reloaded from the server (a "Pot");
//  - SaveHttp, ReadHttp: Save and Read of one client through the server's HTTP gateway (one
//    POST per request on a connection kept alive);
//  - LoopbackRoundTrip: the yardstick: 256 bytes sent over a loopback TCP connection to a
//    forked process that sends them back, with no server and no database;
//  - LocalSave: the other yardstick: the same object saved again by this process on the
//    database's own files, beside the server (the update a remote save stands for).
// With 8 clients the other 7 are forked processes, each with its own connection and session,
// doing the same operation in a loop from before the measured client starts until after it
// ends; "clients_ops_per_s" adds up every client's own rate. With 1 client, "server_cpu_us"
// is the server's processor time per operation (user and system, all its threads) and
// "server_switches" the times per operation a thread of the server gave up its core or had it
// taken (each hand-off of a request from one thread to another costs one at least), from the
// server's /proc figures before and after the timed loop.
//
// main starts relayhost (built beside this program) on ephemeral TCP and HTTP ports over a fresh
// database in a scratch folder (Relayhost/Load/LoadSetting.h) and stops it with SIGTERM at the
// end.
// The server, the clients and this program share the machine's cores; figures are wall-clock.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVHTTPConnection/HttpStartUp.h"
#include "Keepsake/KeepsakeUnit.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/ProgramUnderTest.h"
#include "PlatformTesting/TempDir.h"
#include "Relayhost/Load/LoadRecord.h"
#include "Relayhost/Load/LoadSetting.h"
#include "Sharevault/SharevaultUnit.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

#ifndef RELAYHOST_PROGRAM
#error "RELAYHOST_PROGRAM must name the relayhost program"
#endif

namespace {

using Relayload::TLoadRecord;

int ServerPort = 0;
int HttpPort = 0;
int ServerPid = 0;
std::string WorkDir;
std::string DbBase;

enum class TOp { Save, SaveNew, Read };
enum class TRoad { Tcp, Http };

// One client: its connection and the object it saves again and reads.
class TClient {
 public:
  explicit TClient(const std::string& Owner, TRoad Road = TRoad::Tcp)
      : FDb(Relayload::OpenLoadClient(Road == TRoad::Http ? HttpPort : ServerPort,
                                      Relayload::LoadDbName, Relayload::LoadPersonality,
                                      Road == TRoad::Http)),
        FOwner(Owner) {
    if (!FDb->Opened()) throw std::runtime_error("the server refused the client");
    FObject = NewObject();
  }

  void Do(TOp Op) {
    switch (Op) {
      case TOp::Save:
        FObject->Become(FOwner, 0, FObject->Version + 1);
        if (!FObject->SaveToDb()) throw std::runtime_error("save refused");
        break;
      case TOp::SaveNew:
        NewObject();
        break;
      case TOp::Read:
        if (FObject->RefreshFromDb(false) != nullptr) throw std::runtime_error("read differs");
        break;
    }
  }

 private:
  TLoadRecord* NewObject() {
    auto* Record = new TLoadRecord(nullptr, nullptr);  // the database owns it once saved
    Record->Become(FOwner, ++FMade, 0);
    if (!FDb->WriteIndexedObject(Record)) throw std::runtime_error("new object refused");
    return Record;
  }

  std::unique_ptr<Farvault::TKVMultiUserDBRemote> FDb;
  std::string FOwner;
  std::int32_t FMade = 0;
  TLoadRecord* FObject = nullptr;
};

// The other clients of a run: forked processes doing Op until the stop file appears, each
// writing its own rate (operations per second) into a file when it stops.
class TOtherClients {
 public:
  TOtherClients(int Count, TOp Op, const std::string& Run) : FStop(WorkDir + "/stop-" + Run) {
    for (int I = 0; I < Count; ++I) {
      const std::string RateFile = WorkDir + "/rate-" + Run + "-" + std::to_string(I);
      FRateFiles.push_back(RateFile);
      FChildren.push_back(std::make_unique<PlatformTesting::TChildProcess>(
          [this, Op, RateFile, I, Run](PlatformTesting::TChildProcess& Me) {
            TClient Client(Run + "-other" + std::to_string(I));
            Me.Signal();
            const auto Start = std::chrono::steady_clock::now();
            std::int64_t Done = 0;
            // A look for the stop file every 8 operations costs one stat per 8 exchanges.
            while (Done % 8 != 0 || !std::filesystem::exists(FStop)) {
              Client.Do(Op);
              ++Done;
            }
            const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Start;
            std::ofstream(RateFile) << static_cast<double>(Done) / Took.count() << "\n";
            return 0;
          }));
    }
    for (auto& Child : FChildren) Child->WaitForSignal();
  }

  // Stops them; the sum of their rates.
  double Stop() {
    std::ofstream(FStop) << "stop\n";
    double Sum = 0;
    for (std::size_t I = 0; I < FChildren.size(); ++I) {
      if (FChildren[I]->Wait() != 0) throw std::runtime_error("another client failed");
      double Rate = 0;
      std::ifstream(FRateFiles[I]) >> Rate;
      Sum += Rate;
    }
    return Sum;
  }

 private:
  std::string FStop;
  std::vector<std::string> FRateFiles;
  std::vector<std::unique_ptr<PlatformTesting::TChildProcess>> FChildren;
};

// What the server has spent so far, summed over its threads.
struct TServerUse {
  double CpuSeconds = 0;
  double Switches = 0;
};

TServerUse ServerUse() {
  TServerUse Use;
  const std::string Process = "/proc/" + std::to_string(ServerPid);
  // utime and stime, fields 14 and 15 of stat, in clock ticks, counting ended threads too.
  std::ifstream Stat(Process + "/stat");
  std::string Text((std::istreambuf_iterator<char>(Stat)), std::istreambuf_iterator<char>());
  std::istringstream Fields(Text.substr(Text.rfind(')') + 2));
  std::string Field;
  double Ticks = 0;
  for (int I = 3; I <= 15 && Fields >> Field; ++I)
    if (I >= 14) Ticks += std::stod(Field);
  Use.CpuSeconds = Ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::error_code Error;
  for (const auto& Task : std::filesystem::directory_iterator(Process + "/task", Error)) {
    std::ifstream Status(Task.path() / "status");
    std::string Line;
    while (std::getline(Status, Line))
      if (Line.find("ctxt_switches:") != std::string::npos)
        Use.Switches += std::stod(Line.substr(Line.find(':') + 1));
  }
  return Use;
}

int RunNumber = 0;

void Remote(benchmark::State& State, TOp Op, TRoad Road = TRoad::Tcp) {
  const int Clients = Road == TRoad::Http ? 1 : static_cast<int>(State.range(0));
  const std::string Run = std::to_string(++RunNumber);
  try {
    // The others are forked before this process opens a connection of its own.
    TOtherClients Others(Clients - 1, Op, Run);
    TClient Client("measured" + Run, Road);
    const TServerUse Before = ServerUse();
    const auto Start = std::chrono::steady_clock::now();
    for (auto _ : State) Client.Do(Op);
    const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Start;
    const TServerUse After = ServerUse();
    const double Ops = static_cast<double>(State.iterations());
    State.counters["clients_ops_per_s"] = Ops / Took.count() + Others.Stop();
    if (Clients == 1) {
      State.counters["server_cpu_us"] = (After.CpuSeconds - Before.CpuSeconds) * 1e6 / Ops;
      State.counters["server_switches"] = (After.Switches - Before.Switches) / Ops;
    }
  } catch (const std::exception& E) {
    State.SkipWithError(E.what());
  }
}

// A TCP socket, closed with its owner.
class TSocket {
 public:
  TSocket() : FFd(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (FFd < 0) throw std::runtime_error("no socket");
  }
  explicit TSocket(int Fd) : FFd(Fd) {}
  ~TSocket() {
    if (FFd >= 0) ::close(FFd);
  }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  int Fd() const { return FFd; }

  void NoDelay() {
    const int On = 1;
    ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &On, sizeof On);
  }
  bool SendAll(const char* Data, std::size_t Size) {
    while (Size > 0) {
      const ssize_t Sent = ::send(FFd, Data, Size, MSG_NOSIGNAL);
      if (Sent <= 0) return false;
      Data += Sent;
      Size -= static_cast<std::size_t>(Sent);
    }
    return true;
  }
  bool ReceiveAll(char* Data, std::size_t Size) {
    while (Size > 0) {
      const ssize_t Got = ::recv(FFd, Data, Size, 0);
      if (Got <= 0) return false;
      Data += Got;
      Size -= static_cast<std::size_t>(Got);
    }
    return true;
  }

 private:
  int FFd;
};

// One round trip over loopback TCP, as a request and its answer take between a client and
// the server at the least: 256 bytes to a forked process that sends them back.
void BM_LoopbackRoundTrip(benchmark::State& State) {
  constexpr std::size_t Size = 256;
  try {
    TSocket Listener;
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    if (::bind(Listener.Fd(), reinterpret_cast<sockaddr*>(&Address), Length) != 0 ||
        ::listen(Listener.Fd(), 1) != 0 ||
        ::getsockname(Listener.Fd(), reinterpret_cast<sockaddr*>(&Address), &Length) != 0) {
      throw std::runtime_error("no loopback listener");
    }
    PlatformTesting::TChildProcess Echo([&](PlatformTesting::TChildProcess&) {
      TSocket Peer(::accept(Listener.Fd(), nullptr, nullptr));
      Peer.NoDelay();
      char Buffer[Size];
      while (Peer.ReceiveAll(Buffer, Size)) {
        if (!Peer.SendAll(Buffer, Size)) return 1;
      }
      return 0;
    });
    TSocket Client;
    if (::connect(Client.Fd(), reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) {
      throw std::runtime_error("no loopback connection");
    }
    Client.NoDelay();
    char Buffer[Size] = {};
    for (auto _ : State) {
      if (!Client.SendAll(Buffer, Size) || !Client.ReceiveAll(Buffer, Size)) {
        throw std::runtime_error("loopback round trip broken");
      }
    }
    ::shutdown(Client.Fd(), SHUT_WR);
    if (Echo.Wait() != 0) throw std::runtime_error("the echo process failed");
  } catch (const std::exception& E) {
    State.SkipWithError(E.what());
  }
}

// The update a remote save stands for: the same kind of object saved again by this process on
// the served database's files, as a local process beside the server saves.
void BM_LocalSave(benchmark::State& State) {
  const std::string Owner = "local" + std::to_string(++RunNumber);
  try {
    Sharevault::TKVMultiUserDBObjectFile Db;
    Db.Open(Bytewell::AnsiString(DbBase.c_str()), Sharevault::DbOpenReadWrite);
    auto* Record = new TLoadRecord(nullptr, nullptr);  // the database owns it once saved
    Record->Become(Owner, 1, 0);
    if (!Db.WriteIndexedObject(Record)) throw std::runtime_error("new object refused");
    for (auto _ : State) {
      Record->Become(Owner, 1, Record->Version + 1);
      if (!Record->SaveToDb()) throw std::runtime_error("save refused");
    }
  } catch (const std::exception& E) {
    State.SkipWithError(E.what());
  }
}

void BM_RemoteSave(benchmark::State& State) { Remote(State, TOp::Save); }
void BM_RemoteSaveNew(benchmark::State& State) { Remote(State, TOp::SaveNew); }
void BM_RemoteRead(benchmark::State& State) { Remote(State, TOp::Read); }
void BM_RemoteSaveHttp(benchmark::State& State) { Remote(State, TOp::Save, TRoad::Http); }
void BM_RemoteReadHttp(benchmark::State& State) { Remote(State, TOp::Read, TRoad::Http); }

BENCHMARK(BM_LoopbackRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LocalSave)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RemoteSave)
    ->ArgName("clients")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_RemoteSaveNew)
    ->ArgName("clients")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_RemoteRead)
    ->ArgName("clients")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_RemoteSaveHttp)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RemoteReadHttp)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  Farvault::FarvaultStartUp();
  KVHTTPConnection::HttpStartUp();
  Relayload::RegisterLoadClasses();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int Code = 0;
  try {
    PlatformTesting::TTempDir Dir;
    WorkDir = Dir.Path();
    // The clients' logs go into the scratch folder rather than the user's data folder.
    setenv("XDG_DATA_HOME", Dir.File("logs").c_str(), 1);
    const Relayload::TLoadSetting Setting = Relayload::PrepareLoadSetting(Dir.Path());
    DbBase = Setting.DbBase;
    PlatformTesting::TProgramUnderTest Server(
        {RELAYHOST_PROGRAM, "--serve", Setting.Served, "--vsa", Setting.Vsa, "--tcp-port", "0",
         "--http-port", "0", "--log", Dir.File("relayhost.log"),
         // Repetitions open hundreds of sessions a minute.
         "--max-handshakes-per-minute", "1000000"});
    ServerPid = Server.Pid();
    for (int Ports = 0; Ports < 2; ++Ports) {
      const std::string Line = Server.ReadLine(60000);
      if (Line.rfind("tcp-port ", 0) == 0)
        ServerPort = std::stoi(Line.substr(9));
      else if (Line.rfind("http-port ", 0) == 0)
        HttpPort = std::stoi(Line.substr(10));
      else
        throw std::runtime_error("relayhost said: " + Line);
    }
    benchmark::RunSpecifiedBenchmarks();
    Server.Terminate();
    if (Server.Wait(60000) != 0) throw std::runtime_error("relayhost did not stop cleanly");
  } catch (const std::exception& E) {
    std::cerr << "remote_bench: " << E.what() << '\n';
    Code = 1;
  }
  benchmark::Shutdown();
  KVHTTPConnection::HttpShutDown();
  Farvault::FarvaultShutDown();
  Keepsake::KeepsakeShutDown();
  return Code;
}
