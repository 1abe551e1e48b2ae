/*
 * Translates socket failures in two separate steps: one function reduces a std::error_code to a
 * Windows socket number, the other turns such a number into a sentence for a message. A caller
 * with a std::error_code chains them, WinSockCodeOf first and then WinSockErrorText. Both search a
 * small constant table from the front and fall back on the number itself, so an unlisted error
 * still gives a usable result.
 */
#include "KVIntnet/WinSockErrorText.h"

#include <string>
#include <string_view>

namespace KVIntnet {

namespace {

struct TCodeText {
  int Code;
  const char* Text;
};

// Searched linearly, so the order of entries is free, but a second entry for the same code would
// never be reached. Of the codes WinSockCodeOf maps to, 10048, 10051 and 10061 have no entry here
// and get the fallback text.
constexpr TCodeText Texts[] = {
    {10004, "The (blocking) call was canceled through WSACancelBlockingCall."},
    {10013, "The requested address is a broadcast address, but the appropriate flag was not set."},
    {10014, "The buf argument is not totally contained in a valid part of the user address space."},
    {10022,
     "The socket has not been bound with bind, or an unknown flag was specified, or MSG_OOB was "
     "specified for a socket with SO_OOBINLINE enabled or (for byte stream sockets only) len was "
     "zero or negative."},
    {10024, "No more socket descriptors are available."},
    {10035, "The socket is marked as nonblocking and the receive operation would block."},
    {10036,
     "A blocking Windows Sockets 1.1 call is in progress, or the service provider is still "
     "processing a callback function."},
    {10038, "The descriptor is not a socket."},
    {10040, "The message was too large to fit into the specified buffer and was truncated."},
    {10041, "The specified protocol is the wrong type for this socket."},
    {10043, "The specified protocol is not supported"},
    {10044, "The specified socket type is not supported in this address family."},
    {10045,
     "MSG_OOB was specified, but the socket is not stream style such as type SOCK_STREAM, "
     "out-of-band data is not supported in the communication domain associated with this socket, "
     "or the socket is unidirectional and supports only send operations."},
    {10047, "The specified address family is not supported."},
    {10050, "The network subsystem or the associated service provider has failed."},
    {10052, "The connection has been broken due to the remote host resetting."},
    {10053,
     "The virtual circuit was terminated due to a time-out or other failure. The application "
     "should close the socket as it is no longer usable."},
    {10054,
     "Reset by the remote side executing a \"hard\" or \"abortive\" close.The application should "
     "close the socket as it is no longer usable."},
    {10055, "No buffer space is available. The socket cannot be created."},
    {10057, "The socket is not connected."},
    {10058,
     "The socket has been shut down; it is not possible to recv on a socket after shutdown has "
     "been invoked with how set to SD_RECEIVE or SD_BOTH."},
    {10060,
     "The connection has been dropped because of a network failure or because the peer system "
     "failed to respond."},
    {10065, "The remote host cannot be reached from this host at this time."},
    {10093, "A successful WSAStartup must occur before using this function."},
};

}  // namespace

AnsiString WinSockErrorText(int ACode) {
  for (const TCodeText& Entry : Texts)
    if (Entry.Code == ACode) {
      // A copy, because the cut below must not touch the table's constant literals.
      std::string Text = Entry.Text;
      // Short strings of old: 255 characters at most.
      if (Text.size() > 255) Text.resize(255);
      return AnsiString(std::string_view(Text));
    }
  // The number is kept so that the message still identifies the error: 10061 gives "Error Not
  // Known #=10061". Zero gets this text too, as there is no entry for success.
  return AnsiString(std::string_view("Error Not Known #=" + std::to_string(ACode)));
}

int WinSockCodeOf(const std::error_code& AError) {
  const struct {
    std::errc Error;
    int Code;
  } Map[] = {
      {std::errc::connection_refused, 10061},  {std::errc::timed_out, 10060},
      {std::errc::network_unreachable, 10051}, {std::errc::host_unreachable, 10065},
      {std::errc::connection_reset, 10054},    {std::errc::address_in_use, 10048},
  };
  // The socket library reports system errors in a category of its own: its values are the
  // system's error numbers all the same.
  const std::string_view Category = AError.category().name();
  // Only in these categories is value() a system error number that may be compared with an errc
  // directly. In another category the same number can mean something unrelated, so there only the
  // category's own equivalence, through ==, decides.
  const bool SystemNumber =
      Category == "asio.system" || Category == "system" || Category == "generic";
  for (const auto& Entry : Map)
    if (AError == Entry.Error || (SystemNumber && AError.value() == static_cast<int>(Entry.Error)))
      return Entry.Code;
  // An error code that holds no error matches no entry and comes back as 0.
  return AError.value();
}

}  // namespace KVIntnet
