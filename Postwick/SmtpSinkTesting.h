#pragma once
// A mail server for tests: it listens on 127.0.0.1 at a port of its own choosing, speaks just
// enough SMTP for a sender to deliver (EHLO, optional AUTH, MAIL, RCPT, DATA, QUIT), and keeps
// what it received. STARTTLS is refused, or, given a certificate and its key, offered and
// performed, after which the dialogue goes on over TLS (each mail says whether it came so).
// Hold() makes it accept connections but greet none until Release(), so that a sender stays
// running for as long as a test needs.
// Threads: one thread of its own serves the connections one after another.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>
#include <asio/ssl.hpp>

namespace PostwickTesting {

struct TReceivedMail {
  std::string From;
  std::vector<std::string> Recipients;
  std::string Data;
  std::string AuthLine;  // the AUTH command as sent, when the sender logged on
  bool OverTls = false;  // the mail came after STARTTLS
  bool AuthOverTls = false;
};

// The server's certificate (chain first) and private key, PEM files, for STARTTLS.
struct TSinkTls {
  std::string CertificateFile;
  std::string KeyFile;
};

class TSmtpSink {
 public:
  explicit TSmtpSink(bool OfferAuth = false, const TSinkTls* Tls = nullptr)
      : FOfferAuth(OfferAuth) {
    if (Tls != nullptr) {
      FTls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
      FTls->use_certificate_chain_file(Tls->CertificateFile);
      FTls->use_private_key_file(Tls->KeyFile, asio::ssl::context::pem);
    }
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
    asio::write(Socket, asio::buffer(std::string("220 sink ESMTP\r\n")));
    if (!Talk(Socket, false)) return;
    // STARTTLS accepted: the same dialogue again, over TLS, from the client's new EHLO.
    asio::ssl::stream<asio::ip::tcp::socket&> Secure(Socket, *FTls);
    Secure.handshake(asio::ssl::stream_base::server);
    Talk(Secure, true);
  }

  // The dialogue on Stream until QUIT (false) or an accepted STARTTLS (true).
  template <typename TStream>
  bool Talk(TStream& Stream, bool OverTls) {
    asio::streambuf In;
    auto Say = [&](const std::string& Line) { asio::write(Stream, asio::buffer(Line)); };
    auto ReadUntil = [&](const std::string& End) {
      const std::size_t N = asio::read_until(Stream, In, End);
      std::string Text(asio::buffers_begin(In.data()), asio::buffers_begin(In.data()) + N);
      In.consume(N);
      return Text;
    };
    const bool OfferTls = FTls != nullptr && !OverTls;
    TReceivedMail Mail;
    for (;;) {
      std::string Line = ReadUntil("\r\n");
      Line.resize(Line.size() - 2);
      std::string Verb = Line.substr(0, Line.find(' '));
      for (char& C : Verb) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
      if (Verb == "EHLO" || Verb == "HELO") {
        Say(std::string("250-sink\r\n") + (OfferTls ? "250-STARTTLS\r\n" : "") +
            (FOfferAuth ? "250-8BITMIME\r\n250 AUTH PLAIN LOGIN\r\n" : "250 8BITMIME\r\n"));
      } else if (Verb == "AUTH") {
        Mail.AuthLine = Line;
        Mail.AuthOverTls = OverTls;
        // The lines still to come: LOGIN asks for the name (unless sent along) and the
        // password, PLAIN for its one response unless sent along.
        std::istringstream Words(Line);
        std::string Word, Mechanism, Initial;
        Words >> Word >> Mechanism >> Initial;
        for (char& C : Mechanism)
          C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
        int Prompts = (Mechanism == "LOGIN" ? 2 : 1) - (Initial.empty() ? 0 : 1);
        for (; Prompts > 0; --Prompts) {
          Say("334 \r\n");
          ReadUntil("\r\n");
        }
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
        Mail.OverTls = OverTls;
        {
          std::lock_guard<std::mutex> Lock(FMutex);
          FMails.push_back(Mail);
        }
        FChanged.notify_all();
        Mail = TReceivedMail{};
        Say("250 queued\r\n");
      } else if (Verb == "QUIT") {
        Say("221 bye\r\n");
        return false;
      } else if (Verb == "RSET" || Verb == "NOOP") {
        Say("250 ok\r\n");
      } else if (Verb == "STARTTLS" && OfferTls) {
        Say("220 ready for TLS\r\n");
        return true;
      } else if (Verb == "STARTTLS") {
        Say("454 TLS not available\r\n");
      } else {
        Say("502 not implemented\r\n");
      }
    }
  }

  bool FOfferAuth;
  std::unique_ptr<asio::ssl::context> FTls;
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
