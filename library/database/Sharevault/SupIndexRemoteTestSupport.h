#pragma once
// The remote supplementary-index tests' helpers: a server database on real files, a loopback
// client that declares keyed indexes in slots 3 and 7, the replies it received, and "Rst"
// bodies made by hand.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sharevault/SupIndexTestSupport.h"
#include "SharevaultTesting/LoopbackTransport.h"

namespace SharevaultTesting {

// A "Rst" body: extension, action, date (LE), image.
inline std::string RstBody(const std::string& Extension, char Action, std::int32_t Date,
                           const std::string& Image = "") {
  std::string Out = Extension;
  Out.push_back(Action);
  for (int I = 0; I < 4; ++I)
    Out.push_back(static_cast<char>(static_cast<std::uint32_t>(Date) >> (8 * I)));
  return Out + Image;
}

inline std::int32_t RstDateOf(const std::string& Body) {
  std::uint32_t Value = 0;
  for (int I = 3; I >= 0; --I) Value = Value << 8 | static_cast<std::uint8_t>(Body[5 + I]);
  return static_cast<std::int32_t>(Value);
}

// A remote client whose slot 3 files a keyed object by its Key and slot 7 by the text Seven
// points at (the same for every object; empty: no entry).
class TKeyedLoopbackClient : public TLoopbackClientDb {
 public:
  TKeyedLoopbackClient(TTxnAnswer Answer, const AnsiString& LogFileName, const std::string* Seven)
      : TLoopbackClientDb(std::move(Answer), LogFileName) {
    // Declared here: the base's constructor ran LoadIndexs before this class existed.
    AddIndex(KeyOf, Sharevault::idx3, false);
    AddIndex(
        [Seven](Sharevault::TKVMultiUserDbBaseObj* Obj) {
          return dynamic_cast<TKeyedObj*>(Obj) != nullptr ? AnsiString(Seven->c_str())
                                                          : AnsiString();
        },
        Sharevault::idx7, false);
  }
};

class RemoteSupIndexTest : public SupIndexTest {
 protected:
  void SetUp() override {
    SupIndexTest::SetUp();
    OpenDb(Sharevault::DbCreate);
    Server = OpenDb(Sharevault::DbOpenReadWrite);
    Executor = std::make_unique<TLoopbackExecutor>(*Server);
    Client = NewClient("client.log");
  }
  void TearDown() override {
    Clients.clear();
    Client = nullptr;
    Executor.reset();
    Server.reset();
    SupIndexTest::TearDown();
  }

  TKeyedLoopbackClient* NewClient(const std::string& LogName) {
    auto Made = std::make_unique<TKeyedLoopbackClient>(
        [this](const AnsiString& Request) {
          TTxnReply Reply = Executor->Answer(Request);
          Replies.push_back(Reply);
          return Reply;
        },
        AnsiString(Dir.File(LogName).c_str()), &Seven);
    Made->Connect();
    Clients.push_back(std::move(Made));
    return Clients.back().get();
  }

  // The body of the last "Rst" reply.
  std::string LastRstReply() const {
    for (auto It = Replies.rbegin(); It != Replies.rend(); ++It) {
      if (It->Code.View() == "Rst") return S(It->Body);
    }
    return "(none)";
  }
  std::string ClientLog() const { return PlatformTesting::ReadFileBytes(Dir.File("client.log")); }
  std::string ServerLog() const { return PlatformTesting::ReadFileBytes(Base() + ".log"); }
  std::string ServerIndex(char Slot) const {
    return PlatformTesting::ReadFileBytes(IndexFile(Slot));
  }

  std::unique_ptr<TKVMultiUserDBObjectFile> Server;
  std::unique_ptr<TLoopbackExecutor> Executor;
  std::vector<std::unique_ptr<TKeyedLoopbackClient>> Clients;
  TKeyedLoopbackClient* Client = nullptr;
  std::vector<TTxnReply> Replies;
  std::string Seven;
};

}  // namespace SharevaultTesting
