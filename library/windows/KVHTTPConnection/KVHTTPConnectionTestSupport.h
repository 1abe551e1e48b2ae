#pragma once
// A scripted gateway for the connection's tests: an HTTP (or https) server on 127.0.0.1 that
// answers each POST to its path with the next scripted reply and records the bodies it got
// and the client name each request gave.
// Its handshake reply admits the client with session key "SESSIONKEYA", session value 45000.5
// and reference id 1234567, scrambled with the start key the tests fix (TestStartKey).

#include <bit>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "KVHTTPConnection/HttpBody.h"
#include "KVHTTPConnection/THTTPConnection.h"
#include "KVHTTPConnection/TlsTesting.h"
#include "Wirepact/TransactionFrame.h"

namespace KVHTTPConnectionTesting {

using Bytewell::AnsiString;

inline constexpr double TestStartKey = 46123.25;
inline constexpr double TestSessionValue = 45000.5;
inline constexpr int TestRefId = 1234567;
inline const char* const TestSessionKey = "SESSIONKEYA";

inline std::string Le64(double Value) {
  const auto Bits = std::bit_cast<std::uint64_t>(Value);
  std::string S(8, '\0');
  for (int I = 0; I < 8; ++I) S[static_cast<std::size_t>(I)] = static_cast<char>(Bits >> (8 * I));
  return S;
}

inline std::string Xor(std::string Data, const std::string& Key) {
  for (std::size_t I = 0; I < Data.size() && !Key.empty(); ++I)
    Data[I] = static_cast<char>(Data[I] ^ Key[I % Key.size()]);
  return Data;
}

inline std::string Le32(std::uint32_t V) {
  std::string S(4, '\0');
  for (int I = 0; I < 4; ++I) S[static_cast<std::size_t>(I)] = static_cast<char>(V >> (8 * I));
  return S;
}

// A frame written out by hand: "<", N, code, body as given, ">".
inline std::string RawFrame(const std::string& Code, const std::string& Body) {
  return "<" + Le32(static_cast<std::uint32_t>(Body.size())) + Code + Body + ">";
}

inline std::string Package(const std::string& Frame, int RefId) {
  return KVHTTPConnection::PackageforHTTP(AnsiString(std::string_view(Frame)), RefId).ToStdString();
}

// The reply that admits the client: its body is the session value, then the handshake answer
// scrambled with the start key.
inline std::string AdmittingReply() {
  return Package(RawFrame("Sct", Le64(TestSessionValue) +
                                     Xor(std::string("DS") + TestSessionKey, Le64(TestStartKey))),
                 TestRefId);
}

struct TScriptedReply {
  int Status = 200;
  std::string Body;
};

class TScriptedGateway {
 public:
  // A plain server, or with Certificate an https one.
  explicit TScriptedGateway(std::deque<TScriptedReply> Script, std::string Path = "/gate/x.exe",
                            const TTestCertificate* Certificate = nullptr)
      : FScript(std::move(Script)) {
    if (Certificate)
      FServer = std::make_unique<httplib::SSLServer>(Certificate->CertFile.c_str(),
                                                     Certificate->KeyFile.c_str());
    else
      FServer = std::make_unique<httplib::Server>();
    FServer->Post(Path, [this](const httplib::Request& Request, httplib::Response& Response) {
      const std::lock_guard<std::mutex> Hold(FMutex);
      FBodies.push_back(Request.body);
      FUserAgents.push_back(Request.get_header_value("User-Agent"));
      if (FScript.empty()) {
        Response.status = 500;
        return;
      }
      Response.status = FScript.front().Status;
      Response.set_content(FScript.front().Body, "text/plain");
      FScript.pop_front();
    });
    FPort = FServer->bind_to_any_port("127.0.0.1");
    if (FPort <= 0) throw std::runtime_error("gateway port");
    FThread = std::thread([this] { FServer->listen_after_bind(); });
    // 0.11 has no wait for readiness: is_running turns true once the thread listens.
    for (int I = 0; I < 10000 && !FServer->is_running(); ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TScriptedGateway() {
    FServer->stop();
    FThread.join();
  }

  int Port() const { return FPort; }
  std::vector<std::string> Bodies() {
    const std::lock_guard<std::mutex> Hold(FMutex);
    return FBodies;
  }
  // The client name each request gave in its User-Agent header.
  std::vector<std::string> UserAgents() {
    const std::lock_guard<std::mutex> Hold(FMutex);
    return FUserAgents;
  }
  // The frame and reference id of the I-th request.
  std::string FrameOf(std::size_t I, int& RefId) {
    return KVHTTPConnection::UnPackageHTTP(AnsiString(std::string_view(Bodies().at(I))), RefId)
        .ToStdString();
  }

 private:
  std::unique_ptr<httplib::Server> FServer;
  std::mutex FMutex;
  std::deque<TScriptedReply> FScript;
  std::vector<std::string> FBodies;
  std::vector<std::string> FUserAgents;
  int FPort = 0;
  std::thread FThread;
};

inline KVHTTPConnection::THTTPConnectionSettings TestSettings(std::string CaCertFile = "") {
  KVHTTPConnection::THTTPConnectionSettings Settings;
  Settings.ConnectTimeoutMs = 10000;
  Settings.ReadTimeoutMs = 10000;
  Settings.CaCertFile = std::move(CaCertFile);
  Settings.StartKey = [] { return TestStartKey; };
  return Settings;
}

}  // namespace KVHTTPConnectionTesting
