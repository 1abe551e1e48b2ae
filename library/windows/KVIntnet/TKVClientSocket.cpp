#include "KVIntnet/TKVClientSocket.h"

#include <chrono>

#include <asio.hpp>

namespace KVIntnet {

namespace {

using asio::ip::tcp;

// A read waits in slices of this length, asking between them whether to stop.
constexpr int ReadSliceMs = 20;

}  // namespace

struct TKVClientSocket::TImpl {
  asio::io_context Io;
  tcp::socket Socket{Io};

  // Runs the context until Done or the time limit; on the limit the socket's operations are
  // cancelled and their handlers run, so nothing refers to the caller's variables afterwards.
  void RunFor(bool& Done, int Ms) {
    Io.restart();
    Io.run_for(std::chrono::milliseconds(Ms));
    if (!Done) {
      asio::error_code Ignored;
      Socket.cancel(Ignored);
      Io.restart();
      Io.run();
    }
  }
};

TKVClientSocket::TKVClientSocket(std::string AName)
    : FImpl(std::make_unique<TImpl>()), FName(std::move(AName)) {}

TKVClientSocket::~TKVClientSocket() {
  if (IsOpen()) CloseGracefully();
}

bool TKVClientSocket::IsOpen() const { return FImpl->Socket.is_open(); }

std::error_code TKVClientSocket::Connect(const std::string& AHost, int APort, int ATimeoutMs) {
  Close();
  std::error_code Error;
  tcp::resolver Resolver(FImpl->Io);
  const auto Endpoints = Resolver.resolve(tcp::v4(), AHost, std::to_string(APort),
                                          asio::ip::resolver_base::numeric_service, Error);
  if (Error) return Error;
  bool Done = false;
  asio::async_connect(FImpl->Socket, Endpoints,
                      [&](const asio::error_code& E, const tcp::endpoint&) {
                        Error = E;
                        Done = true;
                      });
  FImpl->RunFor(Done, ATimeoutMs);
  if (!Done || Error == asio::error::operation_aborted) Error = asio::error::timed_out;
  if (Error) Close();
  return Error;
}

std::size_t TKVClientSocket::Write(const std::string& AData, std::error_code& AError) {
  AError = std::error_code();
  if (!IsOpen()) {
    AError = asio::error::not_connected;
    return 0;
  }
  return asio::write(FImpl->Socket, asio::buffer(AData), AError);
}

std::string TKVClientSocket::Read(int AWaitMs, const std::function<bool()>& ABreak,
                                  std::error_code& AError) {
  AError = std::error_code();
  if (!IsOpen()) {
    AError = asio::error::not_connected;
    return std::string();
  }
  char Buffer[2000];
  bool Done = false;
  std::size_t Count = 0;
  FImpl->Socket.async_read_some(asio::buffer(Buffer),
                                [&](const asio::error_code& E, std::size_t N) {
                                  AError = E;
                                  Count = N;
                                  Done = true;
                                });
  for (int Waited = 0; !Done && Waited < AWaitMs && !(ABreak && ABreak()); Waited += ReadSliceMs) {
    FImpl->Io.restart();
    FImpl->Io.run_for(std::chrono::milliseconds(ReadSliceMs));
  }
  if (!Done) {
    asio::error_code Ignored;
    FImpl->Socket.cancel(Ignored);
    FImpl->Io.restart();
    FImpl->Io.run();
    // Bytes may have come in the last moment; the cancelled read then still took them.
    if (AError == asio::error::operation_aborted) AError = std::error_code();
  }
  if (AError) Close();
  return std::string(Buffer, Count);
}

bool TKVClientSocket::CloseGracefully(int AWaitMs) {
  if (!IsOpen()) return false;
  asio::error_code Error;
  FImpl->Socket.shutdown(tcp::socket::shutdown_send, Error);
  const bool ShutDown = !Error;
  if (ShutDown) {
    // What the peer still sends is read and dropped, until it closes its side as well.
    std::error_code ReadError;
    for (int Waited = 0; IsOpen() && !ReadError && Waited < AWaitMs; Waited += 100)
      Read(100, {}, ReadError);
  }
  Close();
  return ShutDown;
}

bool TKVClientSocket::IsEndOfStream(const std::error_code& AError) {
  return AError == asio::error::eof;
}

void TKVClientSocket::Close() {
  asio::error_code Ignored;
  if (FImpl->Socket.is_open()) FImpl->Socket.close(Ignored);
}

}  // namespace KVIntnet
