#pragma once
// The loopback road on a test's own files, for fixtures built on SharevaultTest or one of its
// descendants: a server database object opened read-write on the test's database, the loopback
// executor over it, and a remote client connected through it (its log "client.log" in the
// test's folder). TearDown drops them client first, then the executor, then the server.

#include <memory>

#include "SharevaultTesting/LoopbackTransport.h"

namespace SharevaultTesting {

template <typename TBaseTest>
class LoopbackTest : public TBaseTest {
 protected:
  void TearDown() override {
    Client.reset();
    Executor.reset();
    Server.reset();
    TBaseTest::TearDown();
  }

  // Opens the server on the test's database (which must exist) and connects the client.
  void ConnectLoopback() {
    Server = this->OpenDb(Sharevault::DbOpenReadWrite);
    Executor = std::make_unique<TLoopbackExecutor>(*Server);
    Client = std::make_unique<TLoopbackClientDb>(Executor->AsAnswer(),
                                                 AnsiString(this->Dir.File("client.log").c_str()));
    Client->Connect();
  }

  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Server;
  std::unique_ptr<TLoopbackExecutor> Executor;
  std::unique_ptr<TLoopbackClientDb> Client;
};

}  // namespace SharevaultTesting
