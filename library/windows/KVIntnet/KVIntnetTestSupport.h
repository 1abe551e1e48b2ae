#pragma once
// A line server for the query client's tests, on 127.0.0.1 and an ephemeral port, serving one
// connection at a time on a thread of its own: each line it receives (ending in LF) is answered
// by the reply function's text (nothing when it gives ""); Send puts text on the wire at any
// moment; Closed is signalled when the client ends its connection. Every wait is bounded.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "Platform/SimpleEvent.h"

namespace KVIntnetTesting {

class TLineServer {
 public:
  using TReply = std::function<std::string(const std::string& Line)>;

  explicit TLineServer(TReply AReply) : FReply(std::move(AReply)) {
    FAcceptor.open(asio::ip::tcp::v4());
    FAcceptor.bind({asio::ip::make_address_v4("127.0.0.1"), 0});
    FAcceptor.listen();
    FAcceptor.non_blocking(true);
    FPort = FAcceptor.local_endpoint().port();
    FThread = std::thread([this] { Run(); });
  }
  ~TLineServer() {
    FStop = true;
    FThread.join();
  }

  int Port() const { return FPort; }
  void Send(const std::string& Text) {
    const std::lock_guard<std::mutex> Hold(FMutex);
    FOutgoing.push_back(Text);
  }
  int Connections() {
    const std::lock_guard<std::mutex> Hold(FMutex);
    return FConnections;
  }
  std::vector<std::string> Lines() {
    const std::lock_guard<std::mutex> Hold(FMutex);
    return FLines;
  }
  Platform::TSimpleEvent Accepted;
  Platform::TSimpleEvent Closed;

 private:
  void Run() {
    using namespace std::chrono_literals;
    while (!FStop) {
      asio::ip::tcp::socket Socket(FIo);
      asio::error_code Error;
      FAcceptor.accept(Socket, Error);
      if (Error) {
        std::this_thread::sleep_for(5ms);
        continue;
      }
      {
        const std::lock_guard<std::mutex> Hold(FMutex);
        ++FConnections;
      }
      Accepted.SetEvent();
      Socket.non_blocking(true);
      std::string Pending;
      while (!FStop) {
        std::vector<std::string> Out;
        {
          const std::lock_guard<std::mutex> Hold(FMutex);
          Out.swap(FOutgoing);
        }
        for (const std::string& Text : Out) {
          Socket.non_blocking(false);
          asio::write(Socket, asio::buffer(Text), Error);
          Socket.non_blocking(true);
        }
        char Buffer[512];
        const std::size_t Count = Socket.read_some(asio::buffer(Buffer), Error);
        if (Error == asio::error::would_block) {
          std::this_thread::sleep_for(5ms);
          continue;
        }
        if (Error) break;  // the client's end of the connection
        Pending.append(Buffer, Count);
        for (std::size_t End; (End = Pending.find('\n')) != std::string::npos;) {
          const std::string Line = Pending.substr(0, End);
          Pending.erase(0, End + 1);
          {
            const std::lock_guard<std::mutex> Hold(FMutex);
            FLines.push_back(Line);
          }
          const std::string Reply = FReply(Line);
          if (!Reply.empty()) Send(Reply);
        }
      }
      Closed.SetEvent();
    }
  }

  TReply FReply;
  asio::io_context FIo;
  asio::ip::tcp::acceptor FAcceptor{FIo};
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::vector<std::string> FOutgoing;
  std::vector<std::string> FLines;
  int FConnections = 0;
  std::thread FThread;
};

// A port on 127.0.0.1 that nobody listens on (just given up by a listener).
inline int ClosedPort() {
  asio::io_context Io;
  asio::ip::tcp::acceptor Acceptor(Io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  return Acceptor.local_endpoint().port();
}

}  // namespace KVIntnetTesting
