// A bounded soak of the relayhost program on loopback: hostile and careless peers (200 by
// default, from 50 addresses of 127.0.0.0/8) mix every attack the server is held against, over
// both fronts, while two well-behaved library clients, one over TCP and one through the HTTP
// gateway, save objects and read them back throughout. Every save and read must be answered,
// right and within a few seconds, and the server's resident memory stay under its bound.
//
// It runs for KV_SOAK_SECONDS (10 by default, what CI runs) with KV_SOAK_PEERS peers;
// scripts/soak-relayhost runs the long form (60 s) by hand. It stops by itself: every wait of
// every peer is bounded by the soak's end.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <random>
#include <thread>

#include "KVHTTPConnection/HttpStartUp.h"
#include "Relayhost/HostTestSupport.h"
#include "Relayhost/Load/LoadRecord.h"
#include "Sharevault/TransactionCodes.h"

namespace {

using Bytewell::AnsiString;
using RelayhostTesting::Frame;
using RelayhostTesting::FreshStartKey;
using RelayhostTesting::Le32;
using RelayhostTesting::TWireClient;
using Clock = std::chrono::steady_clock;

// The bounds the soak holds the server to. Under a sanitizer everything runs several times
// slower and memory is not measured (HostTestSupport.h).
constexpr long MemoryBoundKiB = 512 * 1024;
constexpr auto AnswerBound =
    RelayhostTesting::MemoryIsMeasurable ? std::chrono::seconds(5) : std::chrono::seconds(30);

int FromEnvironment(const char* Name, int Default) {
  const char* Text = std::getenv(Name);
  return Text != nullptr && std::atoi(Text) > 0 ? std::atoi(Text) : Default;
}

std::string HttpPost(const std::string& Headers) {
  return "POST /cgi-bin/Relaygate.exe HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Headers + "\r\n";
}

// One hostile or careless peer: it repeats its kind of attack until the soak ends.
class TPeerRun {
 public:
  TPeerRun(int Index, int Port, int HttpPort, Clock::time_point End)
      : FIndex(Index),
        FPort(Port),
        FHttpPort(HttpPort),
        FEnd(End),
        FFrom("127.0.0." + std::to_string(2 + Index % 50)),
        FRandom(static_cast<unsigned>(Index)) {}

  // The attempts made; a failure of the server to hold a peer off shows in the well-behaved
  // clients and the memory, not here: a peer only finds doors closed.
  int Run() {
    int Attempts = 0;
    while (Clock::now() < FEnd) {
      try {
        Attack(FIndex % 13);
      } catch (const std::exception&) {
        // The server closed the door: that is what it is for.
      }
      ++Attempts;
    }
    return Attempts;
  }

 private:
  int Left() const {
    const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(FEnd - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(Ms.count(), 1));
  }

  // Sends Bytes a byte at a time, Gap ms apart, until the server closes or the soak ends.
  void Trickle(TWireClient& Client, const std::string& Bytes, int Gap) {
    for (std::size_t I = 0; Clock::now() < FEnd; I = (I + 1) % Bytes.size()) {
      Client.Send(Bytes.substr(I, 1));
      if (Client.ClosedByServer(std::min(Gap, Left()))) return;
    }
  }

  void Chunks(TWireClient& Client, int Count) {
    const std::string Chunk = "100000\r\n" + std::string(0x100000, 'F') + "\r\n";
    for (int I = 0; I < Count && Clock::now() < FEnd; ++I) Client.Send(Chunk);
  }

  // One frame posted to the gateway in its body form; its reply's status line is read.
  void Post(const std::string& AFrame, int RefId) {
    TWireClient Client(FHttpPort, FFrom);
    const std::string Body = RelayhostTesting::HttpBody(AFrame, RefId);
    Client.Send(HttpPost("Content-Length: " + std::to_string(Body.size()) + "\r\n") + Body);
    std::string Status;
    Client.ReadExact(Status, 12, Left());
  }

  std::string Garbage(std::size_t Size) {
    std::string Bytes(Size, '\0');
    for (char& C : Bytes) C = static_cast<char>(FRandom());
    return Bytes;
  }

  void Attack(int Kind) {
    switch (Kind) {
      case 0: {  // connects and says nothing
        TWireClient Client(FPort, FFrom);
        Client.ClosedByServer(Left());
        break;
      }
      case 1: {  // a handshake a byte at a time
        TWireClient Client(FPort, FFrom);
        Trickle(Client, TWireClient::HandshakeRequest("TESTCLIENT01", "clients.vdb", 47000.5), 300);
        break;
      }
      case 2: {  // announces the largest frame before any handshake
        TWireClient Client(FPort, FFrom);
        Client.Send("<" + Le32(Sharevault::MaxTransactionBodySize) + "Sct");
        Client.ClosedByServer(Left());
        break;
      }
      case 3: {  // a handshake of noise
        TWireClient Client(FPort, FFrom);
        Client.Send(Frame("Sct", Garbage(200)));
        Client.ReadFrame();
        break;
      }
      case 4: {  // frames that are no frames
        TWireClient Client(FPort, FFrom);
        Client.Send("[" + Garbage(40));
        Client.ClosedByServer(Left());
        break;
      }
      case 5: {  // an HTTP head a byte at a time
        TWireClient Client(FHttpPort, FFrom);
        Trickle(Client, HttpPost("Content-Length: 10\r\nX-Pad: " + std::string(3000, 'p') + "\r\n"),
                200);
        break;
      }
      case 6: {  // chunks of a MiB past the body cap
        TWireClient Client(FHttpPort, FFrom);
        Client.Send(HttpPost("Transfer-Encoding: chunked\r\n"));
        Chunks(Client, 60);
        break;
      }
      case 7: {  // announces a body past the cap
        TWireClient Client(FHttpPort, FFrom);
        Client.Send(HttpPost("Content-Length: 400000000\r\n"));
        std::string Status;
        Client.ReadExact(Status, 12, Left());
        break;
      }
      case 8: {  // a body a byte at a time
        TWireClient Client(FHttpPort, FFrom);
        Client.Send(HttpPost("Content-Length: 100000\r\n"));
        Trickle(Client, "b", 200);
        break;
      }
      case 9:  // handshakes of noise carrying ids that may be live
        Post(Frame("Sct", Garbage(100)), static_cast<int>(FRandom() & 0x7FFFFFFF));
        break;
      case 10: {  // a careless client: admitted over TCP, then never a request
        TWireClient Client(FPort, FFrom);
        Client.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey());
        Client.ClosedByServer(Left());
        break;
      }
      case 11:  // a careless client of the gateway: admitted, then gone
        Post(TWireClient::HandshakeRequest("TESTCLIENT01", "clients.vdb", FreshStartKey()), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(500, Left())));
        break;
      default: {  // admitted, announces 32 MiB and sends a few bytes of it
        TWireClient Client(FPort, FFrom);
        if (Client.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()).substr(0, 1) != "D")
          break;
        Client.Send("<" + Le32(Sharevault::MaxTransactionBodySize) + "Put" + Garbage(1000));
        Client.ClosedByServer(Left());
        break;
      }
    }
  }

  int FIndex;
  int FPort;
  int FHttpPort;
  Clock::time_point FEnd;
  std::string FFrom;
  std::minstd_rand FRandom;
};

// A well-behaved client: saves new objects and reads each back, timing every answer.
struct TWellBehaved {
  std::unique_ptr<Farvault::TKVMultiUserDBRemote> Db;
  std::string Owner;
  int Saves = 0;
  Clock::duration Slowest{};
  std::vector<std::string> Faults;

  void Round(std::int32_t Serial) {
    auto Timed = [this](auto Action) {
      const auto Start = Clock::now();
      const bool Ok = Action();
      Slowest = std::max(Slowest, Clock::now() - Start);
      return Ok;
    };
    auto* Record = new Relayload::TLoadRecord(nullptr, nullptr);
    Record->Become(Owner, Serial, 0);
    // The database owns the record from here on, saved or not.
    if (!Timed([&] { return Db->WriteIndexedObject(Record) && Record->index() > 0; }))
      return Faults.push_back(Owner + ": save " + std::to_string(Serial) + " refused");
    ++Saves;
    const std::string Expected = Owner + "#" + std::to_string(Serial) + " v0";
    if (!Timed([&] { return Record->RefreshFromDb(false) == nullptr; }) ||
        Record->Label() != Expected || !Record->HoldsItsOwnContent())
      Faults.push_back(Owner + ": object " + Expected + " read back as " + Record->Label());
  }
};

class RelayhostSoak : public RelayhostTesting::RemoteClientTest {
 protected:
  void SetUp() override {
    RemoteClientTest::SetUp();
    Relayload::RegisterLoadClasses();
  }
};

TEST_F(RelayhostSoak, HostilePeersOnBothFrontsLeaveWellBehavedClientsServed) {
  const int Seconds = FromEnvironment("KV_SOAK_SECONDS", 10);
  const int Peers = FromEnvironment("KV_SOAK_PEERS", 200);
  auto Server = StartProgram({"--http-port", "0", "--frame-idle-ms", "30000"});
  const std::string Line = Server->ReadLine(60000);
  ASSERT_EQ(Line.rfind("http-port ", 0), 0u) << Line;
  HttpPort = std::stoi(Line.substr(10));

  std::vector<TWellBehaved> Clients(2);
  for (std::size_t I = 0; I < Clients.size(); ++I) {
    Clients[I].Owner = I == 0 ? "tcp" : "http";
    Clients[I].Db = std::make_unique<Farvault::TKVMultiUserDBRemote>();
    Clients[I].Db->SetPersonality(AnsiString("TESTCLIENT01"));
    Clients[I].Db->Create(AnsiString("C:\\Data\\Clients.VDB"), Sharevault::DbOpenReadWrite,
                          AnsiString(), AnsiString(I == 0 ? "127.0.0.1" : GatewayUrl().c_str()),
                          I == 0 ? Port : 0, false);
    ASSERT_TRUE(Clients[I].Db->Opened()) << Clients[I].Owner;
  }

  // The soak's time counts once every peer is started: under a sanitizer starting them is slow.
  std::promise<Clock::time_point> Started;
  const std::shared_future<Clock::time_point> EndOf = Started.get_future().share();
  std::atomic<long> PeakKiB{0};
  std::atomic<bool> Done{false};
  std::thread Watch([&] {
    while (!Done) {
      PeakKiB = std::max(PeakKiB.load(), RelayhostTesting::ResidentKiB(Server->Pid()));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::atomic<int> Attempts{0};
  std::vector<std::thread> Attackers;
  for (int I = 0; I < Peers; ++I)
    Attackers.emplace_back([&, I] { Attempts += TPeerRun(I, Port, HttpPort, EndOf.get()).Run(); });
  const Clock::time_point End = Clock::now() + std::chrono::seconds(Seconds);
  Started.set_value(End);

  for (std::int32_t Serial = 0; Clock::now() < End; ++Serial)
    for (TWellBehaved& Client : Clients)
      if (Client.Faults.empty()) Client.Round(Serial);

  for (std::thread& Attacker : Attackers) Attacker.join();
  Done = true;
  Watch.join();

  for (const TWellBehaved& Client : Clients) {
    EXPECT_TRUE(Client.Faults.empty()) << Client.Faults.front();
    EXPECT_GT(Client.Saves, 0) << Client.Owner;
    EXPECT_LT(Client.Slowest, AnswerBound)
        << Client.Owner << ": slowest answer "
        << std::chrono::duration_cast<std::chrono::milliseconds>(Client.Slowest).count() << " ms";
  }
  if (RelayhostTesting::MemoryIsMeasurable) {
    EXPECT_LT(PeakKiB.load(), MemoryBoundKiB) << PeakKiB.load() << " KiB resident at the peak";
  }
  std::printf(
      "soak: %d s, %d peers, %d attempts; saves tcp %d, http %d; slowest answers %lld and "
      "%lld ms; server peak %ld KiB\n",
      Seconds, Peers, Attempts.load(), Clients[0].Saves, Clients[1].Saves,
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clients[0].Slowest).count()),
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clients[1].Slowest).count()),
      PeakKiB.load());
  Clients.clear();
  Server->Terminate();
  EXPECT_EQ(Server->Wait(60000), 0);
}

}  // namespace
