#pragma once
// Opens a front's listening socket: Acceptor bound to Address (dotted IPv4 or IPv6) and Port
// (0: any free port), listening, with the port it got returned. Raises Platform::Exception
// "Cannot listen on ADDRESS:PORT<For>: <the system's text>" (or "...: not an address").

#include <string>

#include <asio.hpp>

#include "Platform/Exception.h"

namespace Relayhost {

inline int Listen(asio::ip::tcp::acceptor& Acceptor, const std::string& Address, int Port,
                  const std::string& For = "") {
  asio::error_code Error;
  const asio::ip::address Bound = asio::ip::make_address(Address, Error);
  if (Error) throw Platform::Exception("Cannot listen on " + Address + ": not an address");
  const asio::ip::tcp::endpoint Local(Bound, static_cast<unsigned short>(Port));
  Acceptor.open(Local.protocol(), Error);
  if (!Error) Acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), Error);
  if (!Error) Acceptor.bind(Local, Error);
  if (!Error) Acceptor.listen(asio::socket_base::max_listen_connections, Error);
  if (Error)
    throw Platform::Exception("Cannot listen on " + Address + ":" + std::to_string(Port) + For +
                              ": " + Error.message());
  return Acceptor.local_endpoint().port();
}

}  // namespace Relayhost
