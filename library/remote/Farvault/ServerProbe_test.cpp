#include "Farvault/ServerProbe.h"

#include <future>

#include <asio.hpp>

#include <gtest/gtest.h>

namespace {

using Bytewell::AnsiString;

TEST(ServerProbe, ConfirmsAListeningServerAndNotAClosedPort) {
  asio::io_context Io;
  asio::ip::tcp::acceptor Listener(Io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  const int Port = Listener.local_endpoint().port();
  // The server takes the probe's connection as a server does, and tells how it ended. The
  // probe closes its side and waits for the server's: the server closes as soon as it reads
  // the end.
  std::future<asio::error_code> Ended = std::async(std::launch::async, [&Listener, &Io] {
    asio::ip::tcp::socket Accepted(Io);
    Listener.accept(Accepted);
    char Byte = 0;
    asio::error_code End;
    Accepted.read_some(asio::buffer(&Byte, 1), End);
    return End;
  });
  AnsiString Error("stale");
  EXPECT_TRUE(Farvault::ProbeServerAt("127.0.0.1", Port, 5, Error));
  EXPECT_EQ(Error, AnsiString());
  // The probe left nothing open: the connection it made was closed again.
  EXPECT_EQ(Ended.get(), asio::error::eof);

  Listener.close();
  EXPECT_FALSE(Farvault::ProbeServerAt("127.0.0.1", Port, 5, Error));
  EXPECT_NE(Error.View().find("Activate Error From <127.0.0.1::"), std::string_view::npos)
      << Error.ToStdString();
}

}  // namespace
