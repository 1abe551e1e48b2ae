#pragma once
// Host names and IPv4 addresses: whether a text is a dotted address, the address of a name, this
// machine's name and address. Failures answer with empty texts (and, where asked, an error text
// beside the result), never with an exception.
//
// Thread-safe; name look-ups block the caller while the resolver works.

#include <atomic>
#include <cstdint>

#include "Bytewell/AnsiString.h"

namespace KVIntnet {

using Bytewell::AnsiString;

// The socket layer needs no start on this system: always True.
bool WinSockStarted();

// False for an empty text, one without a "." after its first character, or one holding any
// ASCII letter; otherwise True when the text parses as a dotted IPv4 address, whose value (in
// network order, as the socket layer keeps it) goes to AAddress.
bool IsIPAddress(std::uint32_t& AAddress, const AnsiString& AText);

// In place: every character that is not an ASCII letter becomes a blank.
void BlankNonLetters(AnsiString& AText);

// A dotted address comes back unchanged, without a look-up; a name gives its first IPv4 address
// ("%d.%d.%d.%d"). A name that does not resolve gives "" and, in AError, the socket error text
// of the failure (WinSockErrorText).
AnsiString DecodeIpAddress(const AnsiString& AHost, AnsiString& AError);

// This machine's host name (at most 255 bytes); empty when the system gives none.
AnsiString LocalHostName();
// The first IPv4 address of this machine's host name; empty when none.
AnsiString LocalIPAddress();
// With a host: its decoded address; without: this machine's address unless it is 127.0.0.1.
// True when that text is not empty and its first "." is its 2nd, 3rd or 4th character.
bool IPAddressAvailable(const AnsiString& AHost);

// How many name look-ups this process has made (a diagnostic: dotted addresses never count).
int NameLookupCount();

}  // namespace KVIntnet
