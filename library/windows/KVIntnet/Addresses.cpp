/*
 * Tells dotted IPv4 texts from host names and turns names into addresses through a blocking asio
 * resolver. DecodeIpAddress tries IsIPAddress first and goes to ResolveV4 only when that refuses
 * the text. IPAddressAvailable builds on DecodeIpAddress or, without a host, on LocalIPAddress,
 * which resolves what LocalHostName gives. The only shared state is an atomic count of look-ups,
 * so the functions may be called in any order.
 */
#include "KVIntnet/Addresses.h"

#include <string>

#include <asio.hpp>

#include "KVIntnet/WinSockErrorText.h"

namespace KVIntnet {

namespace {

std::atomic<int> LookupCount{0};

bool IsAsciiLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

// The first IPv4 address of Name, or "" with Error set.
std::string ResolveV4(const std::string& Name, std::error_code& Error) {
  // Counted before the resolver runs, so a look-up that fails counts too.
  ++LookupCount;
  asio::io_context Io;
  asio::ip::tcp::resolver Resolver(Io);
  const auto Results = Resolver.resolve(asio::ip::tcp::v4(), Name, "", Error);
  if (Error) return std::string();
  for (const auto& Entry : Results)
    if (Entry.endpoint().address().is_v4()) return Entry.endpoint().address().to_string();
  // A resolve that succeeds without an IPv4 entry becomes an error here, so an empty result comes
  // with Error set on both paths.
  Error = asio::error::host_not_found;
  return std::string();
}

}  // namespace

bool WinSockStarted() { return true; }

bool IsIPAddress(std::uint32_t& AAddress, const AnsiString& AText) {
  const std::string_view Text = AText.View();
  if (Text.empty()) return false;
  const std::size_t Dot = Text.find('.');
  if (Dot == std::string_view::npos || Dot == 0) return false;
  for (const char C : Text)
    if (IsAsciiLetter(C)) return false;
  std::error_code Error;
  const asio::ip::address_v4 Address = asio::ip::make_address_v4(std::string(Text), Error);
  if (Error) return false;
  const asio::ip::address_v4::bytes_type Bytes = Address.to_bytes();
  // Network order: the first byte of the dotted text is the lowest byte in memory.
  AAddress = static_cast<std::uint32_t>(Bytes[0]) | static_cast<std::uint32_t>(Bytes[1]) << 8 |
             static_cast<std::uint32_t>(Bytes[2]) << 16 |
             static_cast<std::uint32_t>(Bytes[3]) << 24;
  return true;
}

void BlankNonLetters(AnsiString& AText) {
  AText.UniqueString();
  for (int I = 0; I < AText.GetLength(); ++I)
    if (!IsAsciiLetter(static_cast<char>(AText.Pointer()[I]))) AText.Pointer()[I] = ' ';
}

AnsiString DecodeIpAddress(const AnsiString& AHost, AnsiString& AError) {
  AError = AnsiString();
  std::uint32_t Address = 0;
  if (IsIPAddress(Address, AHost)) return AHost;
  // An empty host gives an empty address with AError empty as well, so callers must not take an
  // empty AError as proof of an address.
  if (AHost.IsEmpty()) return AnsiString();
  std::error_code Error;
  const std::string Found = ResolveV4(AHost.ToStdString(), Error);
  if (Error) {
    AError = WinSockErrorText(WinSockCodeOf(Error));
    return AnsiString();
  }
  return AnsiString(std::string_view(Found));
}

AnsiString LocalHostName() {
  std::error_code Error;
  std::string Name = asio::ip::host_name(Error);
  if (Error) return AnsiString();
  if (Name.size() > 255) Name.resize(255);
  return AnsiString(std::string_view(Name));
}

AnsiString LocalIPAddress() {
  const AnsiString Name = LocalHostName();
  if (Name.IsEmpty()) return AnsiString();
  std::error_code Error;
  return AnsiString(std::string_view(ResolveV4(Name.ToStdString(), Error)));
}

bool IPAddressAvailable(const AnsiString& AHost) {
  AnsiString Address;
  if (!AHost.IsEmpty()) {
    AnsiString Error;
    Address = DecodeIpAddress(AHost, Error);
  } else {
    Address = LocalIPAddress();
    if (Address == AnsiString("127.0.0.1")) Address = AnsiString();
  }
  const std::size_t Dot = Address.View().find('.');
  return !Address.IsEmpty() && Dot != std::string_view::npos && Dot >= 1 && Dot <= 3;
}

int NameLookupCount() { return LookupCount.load(); }

}  // namespace KVIntnet
