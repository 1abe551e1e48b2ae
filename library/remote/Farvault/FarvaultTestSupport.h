#pragma once
// Helpers shared by the unit's tests: a database stand-in that records the connection's log
// lines, a fixture with the access rights the scripted server reads, and a send that packs a
// request text with the connection's session key.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Farvault/TConnectionOwner.h"
#include "Farvault/TTCPRemoteConnection.h"
#include "Platform/Exception.h"
#include "PlatformTesting/TempDir.h"
#include "SocklinkTesting/AccessRightsTesting.h"
#include "SocklinkTesting/TScriptedServer.h"
#include "Wirepact/TransactionFrame.h"

namespace FarvaultTesting {

using Bytewell::AnsiString;
using Farvault::TTCPRemoteConnection;
using SocklinkTesting::TScriptedServer;
using SocklinkTesting::TStep;

class TTestOwner : public Farvault::TConnectionOwner {
 public:
  explicit TTestOwner(AnsiString APersonality = SocklinkTesting::TestPersonality)
      : FPersonality(APersonality) {}
  virtual ~TTestOwner() = default;

  AnsiString ConnectionPersonality() const override { return FPersonality; }
  void LogATransmissionMessage(const AnsiString& AText) override {
    Lines.push_back(AText.ToStdString());
  }

  std::vector<std::string> Lines;

 private:
  AnsiString FPersonality;
};

struct TReply {
  Wirepact::TTransactionTypes Kind{};
  std::string Code;
  std::string Body;
};

// Packs Text with the connection's session key and sends it.
inline TReply Send(TTCPRemoteConnection& Connection, const AnsiString& Text) {
  TReply Reply;
  AnsiString Code;
  AnsiString Body;
  Connection.SendTransaction(Wirepact::PackTransaction(Text, Connection.RandomKey()), Reply.Kind,
                             Code, Body);
  Reply.Code = Code.ToStdString();
  Reply.Body = Body.ToStdString();
  return Reply;
}

// The text of the failure Action raises; "no failure" when it raises none.
template <typename F>
std::string FailureOf(F Action) {
  try {
    Action();
  } catch (const Platform::Exception& E) {
    return E.Message();
  }
  return "no failure";
}

// Every wait of these tests is bounded by this; none is expected to run out.
inline Farvault::TTCPConnectionSettings TestSettings() {
  Farvault::TTCPConnectionSettings Settings;
  Settings.HeadTries = 2;
  Settings.ReadWaitMs = 10000;
  return Settings;
}

class TCPConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { SocklinkTesting::WriteAccessRights(Dir); }
  void TearDown() override { SocklinkTesting::RemoveAccessRights(); }

  std::unique_ptr<TTCPRemoteConnection> Open(
      const TScriptedServer& Server, Farvault::TTCPConnectionSettings Settings = TestSettings()) {
    return std::make_unique<TTCPRemoteConnection>("127.0.0.1", SocklinkTesting::TestDbFileName,
                                                  Server.Port(), &Owner, std::move(Settings));
  }

  // How often the server received a frame of Code.
  static int Count(const TScriptedServer& Server, const char* Code) {
    int N = 0;
    for (const auto& Frame : Server.Received()) N += Frame.Code == AnsiString(Code);
    return N;
  }

  PlatformTesting::TTempDir Dir;
  TTestOwner Owner;
};

}  // namespace FarvaultTesting
