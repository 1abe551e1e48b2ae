#pragma once
// A mail server for tests: it listens on 127.0.0.1 at a port of its own choosing, speaks just
// enough SMTP for a sender to deliver (EHLO, optional AUTH, MAIL, RCPT, DATA, QUIT; STARTTLS is
// refused), and keeps what it received. Hold() makes it accept connections but greet none until
// Release(), so that a sender stays running for as long as a test needs.
// Threads: one thread of its own serves the connections one after another.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

namespace PostwickTesting {

struct TReceivedMail {
  std::string From;
  std::vector<std::string> Recipients;
  std::string Data;
  std::string AuthLine;  // the AUTH command as sent, when the sender logged on
};

class TSmtpSink {
 public:
  explicit TSmtpSink(bool OfferAuth = false) : FOfferAuth(OfferAuth) {
    FAcceptor.open(asio::ip::tcp::v4());
    FAcceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
    FAcceptor.listen();
    FPort = FAcceptor.local_endpoint().port();
    FThread = std::thread([this] { Run(); });
  }
  ~TSmtpSink() {
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      FStopping = true;
      FHeld = false;
    }
    FChanged.notify_all();
    // A connection of its own wakes the accept.
    try {
      asio::ip::tcp::socket Waker(FContext);
      Waker.connect({asio::ip::make_address("127.0.0.1"), FPort});
    } catch (const std::exception&) {
    }
    FThread.join();
  }
  TSmtpSink(const TSmtpSink&) = delete;
  TSmtpSink& operator=(const TSmtpSink&) = delete;

  unsigned short Port() const { return FPort; }
  std::string Server() const { return "127.0.0.1:" + std::to_string(FPort); }
  void Hold() {
    std::lock_guard<std::mutex> Lock(FMutex);
    FHeld = true;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      FHeld = false;
    }
    FChanged.notify_all();
  }
  // Waits until Count connections have been accepted (or the limit passed, a test failure).
  bool WaitForConnections(int Count, std::chrono::seconds Limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> Lock(FMutex);
    return FChanged.wait_for(Lock, Limit, [&] { return FConnections >= Count; });
  }
  bool WaitForMails(std::size_t Count, std::chrono::seconds Limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> Lock(FMutex);
    return FChanged.wait_for(Lock, Limit, [&] { return FMails.size() >= Count; });
  }
  std::vector<TReceivedMail> Mails() {
    std::lock_guard<std::mutex> Lock(FMutex);
    return FMails;
  }
  int Connections() {
    std::lock_guard<std::mutex> Lock(FMutex);
    return FConnections;
  }

 private:
  void Run() {
    for (;;) {
      asio::ip::tcp::socket Socket(FContext);
      std::error_code Error;
      FAcceptor.accept(Socket, Error);
      {
        std::unique_lock<std::mutex> Lock(FMutex);
        if (FStopping) return;
        if (Error) continue;
        ++FConnections;
        FChanged.notify_all();
        FChanged.wait(Lock, [&] { return !FHeld; });
        if (FStopping) return;
      }
      try {
        Serve(Socket);
      } catch (const std::exception&) {
        // The sender went away; the next connection is served.
      }
    }
  }

  void Serve(asio::ip::tcp::socket& Socket) {
    asio::streambuf In;
    auto Say = [&](const std::string& Line) { asio::write(Socket, asio::buffer(Line)); };
    auto ReadUntil = [&](const std::string& End) {
      const std::size_t N = asio::read_until(Socket, In, End);
      std::string Text(asio::buffers_begin(In.data()), asio::buffers_begin(In.data()) + N);
      In.consume(N);
      return Text;
    };
    Say("220 sink ESMTP\r\n");
    TReceivedMail Mail;
    for (;;) {
      std::string Line = ReadUntil("\r\n");
      Line.resize(Line.size() - 2);
      std::string Verb = Line.substr(0, Line.find(' '));
      for (char& C : Verb) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
      if (Verb == "EHLO" || Verb == "HELO") {
        Say(FOfferAuth ? "250-sink\r\n250-8BITMIME\r\n250 AUTH PLAIN LOGIN\r\n"
                       : "250-sink\r\n250 8BITMIME\r\n");
      } else if (Verb == "AUTH") {
        Mail.AuthLine = Line;
        Say("235 accepted\r\n");
      } else if (Verb == "MAIL") {
        Mail.From = Line.substr(Line.find(':') + 1);
        Say("250 ok\r\n");
      } else if (Verb == "RCPT") {
        Mail.Recipients.push_back(Line.substr(Line.find(':') + 1));
        Say("250 ok\r\n");
      } else if (Verb == "DATA") {
        Say("354 go on\r\n");
        Mail.Data = ReadUntil("\r\n.\r\n");
        {
          std::lock_guard<std::mutex> Lock(FMutex);
          FMails.push_back(Mail);
        }
        FChanged.notify_all();
        Mail = TReceivedMail{};
        Say("250 queued\r\n");
      } else if (Verb == "QUIT") {
        Say("221 bye\r\n");
        return;
      } else if (Verb == "RSET" || Verb == "NOOP") {
        Say("250 ok\r\n");
      } else if (Verb == "STARTTLS") {
        Say("454 TLS not available\r\n");
      } else {
        Say("502 not implemented\r\n");
      }
    }
  }

  bool FOfferAuth;
  asio::io_context FContext;
  asio::ip::tcp::acceptor FAcceptor{FContext};
  unsigned short FPort = 0;
  std::thread FThread;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::vector<TReceivedMail> FMails;
  int FConnections = 0;
  bool FHeld = false;
  bool FStopping = false;
};

}  // namespace PostwickTesting
