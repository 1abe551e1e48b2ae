#include "Farvault/ServerProbe.h"

#include <asio.hpp>

#include <gtest/gtest.h>

namespace {

using Bytewell::AnsiString;

TEST(ServerProbe, ConfirmsAListeningServerAndNotAClosedPort) {
  asio::io_context Io;
  asio::ip::tcp::acceptor Listener(Io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  const int Port = Listener.local_endpoint().port();
  AnsiString Error("stale");
  EXPECT_TRUE(Farvault::ProbeServerAt("127.0.0.1", Port, 5, Error));
  EXPECT_EQ(Error, AnsiString());
  // The probe left nothing open: the connection it made was closed again.
  asio::ip::tcp::socket Accepted(Io);
  Listener.accept(Accepted);
  char Byte = 0;
  asio::error_code End;
  Accepted.read_some(asio::buffer(&Byte, 1), End);
  EXPECT_EQ(End, asio::error::eof);

  Listener.close();
  EXPECT_FALSE(Farvault::ProbeServerAt("127.0.0.1", Port, 5, Error));
  EXPECT_NE(Error.View().find("Activate Error From <127.0.0.1::"), std::string_view::npos)
      << Error.ToStdString();
}

}  // namespace
