#pragma once
// The offline support's tests against the server's core in process (RelayhostTesting's
// setting): the units a program with offline support starts, remote databases on the served
// CLIENTS, and a gate a test handler of the host waits at, so that a test holds a request on
// the server for as long as it needs to, without sleeping.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVDBOflineThreaded/KVDBOflineThreadedUnit.h"
#include "KVDBOflineThreaded/TOffLineSupport.h"
#include "KVHTTPConnection/HttpStartUp.h"
#include "Relayhost/HostTestSupport.h"

namespace KVDBOflineThreadedTesting {

// Held closed until Open; Enter counts the arrivals, WaitEntered waits for one. Every wait is
// bounded (a minute), so a broken test fails rather than hangs.
class TGate {
 public:
  void Enter() {
    std::unique_lock<std::mutex> Hold(FMutex);
    ++FEntered;
    FChanged.notify_all();
    FChanged.wait_for(Hold, std::chrono::minutes(1), [this] { return FOpen; });
  }
  bool WaitEntered(int Count = 1) {
    std::unique_lock<std::mutex> Hold(FMutex);
    return FChanged.wait_for(Hold, std::chrono::minutes(1), [&] { return FEntered >= Count; });
  }
  void Open() {
    const std::lock_guard<std::mutex> Hold(FMutex);
    FOpen = true;
    FChanged.notify_all();
  }
  int Entered() {
    const std::lock_guard<std::mutex> Hold(FMutex);
    return FEntered;
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  int FEntered = 0;
  bool FOpen = false;
};

// What a database's message procedure was shown, from whichever thread.
class TShown {
 public:
  Sharevault::TShowMessageProc Proc() {
    return [this](const Bytewell::AnsiString& Caption, const Bytewell::AnsiString& Text, int) {
      const std::lock_guard<std::mutex> Hold(FMutex);
      FMessages.emplace_back(Caption.ToStdString(), Text.ToStdString());
    };
  }
  std::vector<std::pair<std::string, std::string>> Messages() {
    const std::lock_guard<std::mutex> Hold(FMutex);
    return FMessages;
  }

 private:
  std::mutex FMutex;
  std::vector<std::pair<std::string, std::string>> FMessages;
};

// The bytes of a test file of Size bytes.
inline std::string Pattern(std::size_t Size) {
  std::string Bytes(Size, '\0');
  for (std::size_t I = 0; I < Size; ++I) Bytes[I] = static_cast<char>(I * 7 + I / 251);
  return Bytes;
}

class OfflineHostTest : public RelayhostTesting::HostTest {
 public:
  void SetUp() override {
    HostTest::SetUp();
    Farvault::FarvaultStartUp();
    KVHTTPConnection::HttpStartUp();
    KVDBOflineThreaded::KVDBOflineThreadedStartUp();
    setenv("XDG_DATA_HOME", Dir.File("data").c_str(), 1);
  }
  void TearDown() override {
    KVDBOflineThreaded::KVDBOflineThreadedShutDown();
    KVHTTPConnection::HttpShutDown();
    Farvault::FarvaultShutDown();
    HostTest::TearDown();
  }

  // A remote database on the served CLIENTS over TCP (AServer empty) or the given HTTP text.
  std::unique_ptr<Farvault::TKVMultiUserDBRemote> OpenRemote(const std::string& AServer = "") {
    auto Db = std::make_unique<Farvault::TKVMultiUserDBRemote>();
    Db->SetPersonality(Bytewell::AnsiString(RelayhostTesting::ClientPersonality));
    Farvault::TTCPConnectionSettings Settings;
    Settings.HeadTries = 2;
    Settings.ReadWaitMs = 10000;
    Db->Create(Bytewell::AnsiString("C:\\Data\\Clients.VDB"), Sharevault::DbOpenReadWrite,
               Bytewell::AnsiString(),
               Bytewell::AnsiString(AServer.empty() ? "127.0.0.1" : AServer.c_str()), Port,
               !AServer.empty(), Settings);
    return Db;
  }

  // A host in process whose handlers BeforeStart adjusts (public for helpers of the tests).
  std::unique_ptr<Relayhost::THost> StartHostFor(
      const std::function<void(Relayhost::THost&)>& BeforeStart) {
    return StartHost({}, BeforeStart);
  }

  static KVDBOflineThreaded::TOffLineSupport* SupportOf(Farvault::TKVMultiUserDBRemote& Db) {
    return dynamic_cast<KVDBOflineThreaded::TOffLineSupport*>(Db.OfflineObj());
  }

  // A simple action request of the main database Db.
  static std::shared_ptr<KVDBOflineThreaded::TBGTransactionData> SimpleRequest(
      Farvault::TKVMultiUserDBRemote& Db, const std::string& ACommand) {
    return KVDBOflineThreaded::TBGTransactionData::Create(
        Bytewell::AnsiString("Smp" + ACommand), Bytewell::AnsiString(),
        Wirepact::TTransactionTypes::SmpAct, Bytewell::AnsiString("Smp"), nullptr, &Db);
  }

  // Waits, one reply period at a time and at most as many as the request allows, until
  // ARequest is answered or abandoned; whether it was answered.
  static bool Settled(KVDBOflineThreaded::TBGTransactionData& ARequest) {
    for (int Wait = 0; Wait < ARequest.ActionCount(); ++Wait) {
      if (ARequest.WaitForReply()) return true;
      if (ARequest.Abandoned()) return false;
    }
    return false;
  }
};

}  // namespace KVDBOflineThreadedTesting
