/*
 * Turns the argument list into a checked THostOptions in three stages. CLI11 first sorts the words
 * into raw strings for each valued option and writes the flags straight into the result. The
 * setters in the ValuedOptions table then convert and range-check those strings, and last come the
 * rules that span several options. Mistakes leave as EHostUsage and a request for help as
 * EHostHelp, so a caller that gets a value back has settings that passed all the stages.
 */
#include "Relayhost/HostOptions.h"

#include <charconv>
#include <functional>

#include <CLI/CLI.hpp>
#include <asio/ip/address.hpp>

namespace Relayhost {

namespace {

// Reads Text as a decimal int and demands that all of it be used. std::from_chars skips no blanks
// and takes no leading '+', so " 5" and "+5" are refused, and a number too big for int comes back
// as an error rather than a wrapped value.
int WholeNumber(const std::string& Option, const std::string& Text, int Lowest, int Highest) {
  int Value = 0;
  const char* End = Text.data() + Text.size();
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
  // Stop != End catches trailing text: "12x" parses as 12 but stops at the 'x'. "65536" parses
  // whole and fails against Highest when that is 65535.
  if (Text.empty() || Error != std::errc() || Stop != End || Value < Lowest || Value > Highest)
    throw EHostUsage(Option + " wants a number from " + std::to_string(Lowest) + " to " +
                     std::to_string(Highest) + ", not '" + Text + "'");
  return Value;
}

// Cuts at commas and refuses empty pieces. "/a,/b" gives "/a" and "/b"; "/a," gives "/a", then
// Start equals the text's size, substr returns an empty string and the call throws.
std::vector<std::string> SplitFolders(const std::string& Text) {
  std::vector<std::string> Folders;
  std::size_t Start = 0;
  for (;;) {
    const std::size_t Comma = Text.find(',', Start);
    // Without a further comma the count is npos - Start, which substr cuts down to the rest of the
    // text.
    const std::string Folder = Text.substr(Start, Comma - Start);
    if (Folder.empty()) throw EHostUsage("--serve has an empty folder name");
    Folders.push_back(Folder);
    if (Comma == std::string::npos) return Folders;
    Start = Comma + 1;
  }
}

// An option with a value: its name, the value's name and the help text in the usage, and what
// it sets from the value as typed (checked there, so that a mistake says what was typed).
struct TValued {
  const char* Name;
  const char* ValueName;
  const char* Help;
  std::function<void(const std::string& Option, const std::string& Value)> Set;
};

// The setters capture O by reference and write into the caller's object long after this function
// has returned. The table must therefore not be used once that object is gone.
std::vector<TValued> ValuedOptions(THostOptions& O) {
  return {
      {"--serve", "DIR[,DIR...]", "the folders whose databases are served (may be repeated)",
       [&](const std::string&, const std::string& V) {
         // Appends, so repeated --serve options add up. The other setters assign, so there the
         // last value given wins. SplitFolders finishes before the first push_back, so a bad list
         // adds nothing.
         for (const std::string& F : SplitFolders(V)) O.ServedFolders.push_back(F);
       }},
      {"--tcp-port", "N", "the TCP front's port; 0: any free one, printed once listening",
       [&](const std::string& N, const std::string& V) {
         // The range starts at 0, so the -1 that marks a front as not asked for cannot be typed
         // in.
         O.TcpPort = WholeNumber(N, V, 0, 65535);
       }},
      {"--http-port", "N", "the HTTP gateway's port; 0: any free one, printed once listening",
       [&](const std::string& N, const std::string& V) {
         O.HttpPort = WholeNumber(N, V, 0, 65535);
       }},
      {"--http-path", "PATH", "the gateway's path (default /cgi-bin/Relaygate.exe)",
       [&](const std::string& N, const std::string& V) {
         if (V.empty() || V[0] != '/') throw EHostUsage(N + " must start with '/'");
         O.HttpPath = V;
       }},
      {"--default-personality-file", "FILE",
       "the default personality, a secret shared with the applications (else it comes from "
       "RELAYHOST_DEFAULT_PERSONALITY)",
       [&](const std::string&, const std::string& V) { O.DefaultPersonalityFile = V; }},
      {"--tls-cert", "FILE", "the gateway's certificate chain (PEM): the gateway speaks https",
       [&](const std::string&, const std::string& V) { O.TlsCertFile = V; }},
      {"--tls-key", "FILE", "the certificate's key (PEM)",
       [&](const std::string&, const std::string& V) { O.TlsKeyFile = V; }},
      {"--vsa", "FILE", "the access rights (default: beside the program, its name with .vsa)",
       [&](const std::string&, const std::string& V) { O.VsaFile = V; }},
      {"--timer-ms", "N", "the lock watch's period in ms (default 1000)",
       [&](const std::string& N, const std::string& V) {
         O.TimerMs = WholeNumber(N, V, 1, 3600000);
       }},
      {"--bind", "ADDR", "the address the fronts listen on (default 127.0.0.1)",
       [&](const std::string& N, const std::string& V) {
         asio::error_code Error;
         // Only parses: no name lookup takes place, so a host name such as "localhost" is refused,
         // while IPv4 and IPv6 literals both pass. The text is kept as typed.
         asio::ip::make_address(V, Error);
         if (Error) throw EHostUsage(N + " wants an IP address, not '" + V + "'");
         O.Bind = V;
       }},
      {"--log", "FILE", "the log (default: standard error)",
       [&](const std::string&, const std::string& V) { O.LogFile = V; }},
      {"--max-handshakes-per-minute", "N",
       "handshakes one address may start in a minute (default 120)",
       [&](const std::string& N, const std::string& V) {
         O.MaxHandshakesPerMinute = WholeNumber(N, V, 1, 1000000);
       }},
      {"--frame-idle-ms", "N", "how long a frame may stall half-read, in ms (default 30000)",
       [&](const std::string& N, const std::string& V) {
         O.FrameIdleMs = WholeNumber(N, V, 1, 3600000);
       }},
      {"--handshake-ms", "N", "how long a whole handshake may take, in ms (default 5000)",
       [&](const std::string& N, const std::string& V) {
         O.HandshakeMs = WholeNumber(N, V, 1, 600000);
       }},
      {"--fresh-session-ms", "N",
       "how long a session may wait for its first request, in ms (default 30000)",
       [&](const std::string& N, const std::string& V) {
         O.FreshSessionMs = WholeNumber(N, V, 1, 3600000);
       }},
      {"--max-unadmitted", "N", "connections waiting for their handshake at most (default 256)",
       [&](const std::string& N, const std::string& V) {
         O.MaxUnadmitted = WholeNumber(N, V, 1, 4096);
       }},
      {"--max-unadmitted-per-address", "N", "of those, from one address at most (default 8)",
       [&](const std::string& N, const std::string& V) {
         O.MaxUnadmittedPerAddress = WholeNumber(N, V, 1, 4096);
       }},
      {"--http-head-ms", "N",
       "how long an HTTP request's head may take from its first byte, in ms (default 10000)",
       [&](const std::string& N, const std::string& V) {
         O.HttpHeadMs = WholeNumber(N, V, 1, 600000);
       }},
      {"--http-body-ms", "N",
       "how long an HTTP request's body may take from the head's end, in ms (default 120000)",
       [&](const std::string& N, const std::string& V) {
         O.HttpBodyMs = WholeNumber(N, V, 1, 3600000);
       }},
      {"--http-connections-per-address", "N",
       "HTTP connections one address may hold at once (default 32)",
       [&](const std::string& N, const std::string& V) {
         O.HttpConnectionsPerAddress = WholeNumber(N, V, 1, 4096);
       }},
  };
}

// The options without a value.
struct TFlag {
  const char* Name;
  const char* Help;
  // A pointer to member, so this constant table needs no THostOptions of its own; it is joined to
  // the object being filled when the flags are registered.
  bool THostOptions::*Field;
};
const TFlag Flags[] = {
    {"--test-fixed-key", "a fixed session key: for tests only", &THostOptions::TestFixedKey},
    {"--refuse-anonymous", "refuse clients that give no personality",
     &THostOptions::RefuseAnonymous},
};

// The option a CLI11 error names: its text up to Before, with the leading "--".
std::string NamedOption(const std::string& What, const char* Before) {
  // If Before does not occur, find gives npos and the whole text is kept as the name.
  std::string Name = What.substr(0, What.find(Before));
  return Name.rfind("--", 0) == 0 ? Name : "--" + Name;
}

}  // namespace

// The stages run in a fixed order, and the first mistake found ends the parse. Help and CLI11's
// own errors therefore come before bad values, and bad values before missing or clashing options.
THostOptions ParseHostCommandLine(const std::vector<std::string>& Args) {
  THostOptions O;
  const std::vector<TValued> Valued = ValuedOptions(O);
  CLI::App App{
      "The server for remote databases: serves the databases of its folders to the "
      "clients its access rights admit, over TCP and an HTTP gateway.",
      "relayhost"};
  App.footer(
      "At least one of --tcp-port and --http-port. Once listening it prints \"tcp-port N\" and "
      "\"http-port M\" for the fronts asked for; it stops on SIGTERM or SIGINT. The default "
      "personality never comes from the command line, which every user of the machine can "
      "read. Exit codes: 0 stopped on a signal, 1 a front could not listen (its port or "
      "address could not be had), 2 bad options or settings (a log it cannot write among "
      "them).");
  // Unknown words are collected and refused below, each with its own text.
  App.allow_extras();
  // Sized in full before the loop, because CLI11 keeps a reference to each element until it
  // parses. Growing the vector afterwards would leave those references dangling.
  std::vector<std::vector<std::string>> Values(Valued.size());
  for (std::size_t I = 0; I < Valued.size(); ++I) {
    // Each occurrence takes exactly one word and TakeAll keeps the values of all occurrences. In
    // "--serve /a /b" the "/b" is thus left over and refused below as unknown.
    App.add_option(Valued[I].Name, Values[I], Valued[I].Help)
        ->type_name(Valued[I].ValueName)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }
  for (const TFlag& Flag : Flags)
    App.add_flag(Flag.Name, O.*Flag.Field, Flag.Help)->disable_flag_override();

  // CLI11's vector overload expects the arguments last first and consumes them from the back,
  // hence a reversed copy that it may change.
  std::vector<std::string> Reversed(Args.rbegin(), Args.rend());
  // CallForHelp and ArgumentMismatch both derive from ParseError, so the general handler has to
  // stay last or it would swallow them.
  try {
    App.parse(Reversed);
  } catch (const CLI::CallForHelp&) {
    throw EHostHelp(App.help());
  } catch (const CLI::ArgumentMismatch& E) {
    const std::string What = E.what();
    // CLI11 reports "--flag=value" and a missing value with the same exception type; only the
    // message text tells them apart. A CLI11 release that words it differently would change which
    // message is given here.
    if (What.find(" was given a disallowed flag override") != std::string::npos)
      throw EHostUsage(NamedOption(What, " was given") + " takes no value");
    throw EHostUsage(NamedOption(What, ":") + " wants a value");
  } catch (const CLI::ParseError& E) {
    throw EHostUsage(E.what());
  }
  if (!App.remaining().empty()) {
    std::string Name = App.remaining().front();
    // Dropping everything from '=' on makes "--default-personality=X" match the test below and
    // keeps the value typed out of the message.
    Name = Name.substr(0, Name.find('='));
    if (Name == "--default-personality")
      throw EHostUsage(
          "the default personality is a secret: give it with --default-personality-file or "
          "RELAYHOST_DEFAULT_PERSONALITY, never on the command line");
    throw EHostUsage("unknown option '" + Name + "'");
  }
  // Goes in table order, not in the order typed: with both --bind and --tcp-port wrong, the port
  // is reported. Values of one option keep their typed order.
  for (std::size_t I = 0; I < Valued.size(); ++I) {
    for (const std::string& Value : Values[I]) Valued[I].Set(Valued[I].Name, Value);
  }
  if (O.ServedFolders.empty()) throw EHostUsage("--serve DIR[,DIR...] is required");
  if (O.TcpPort < 0 && O.HttpPort < 0)
    throw EHostUsage("give --tcp-port or --http-port (0: any free port)");
  // Comparing the two empty() results is true when exactly one of the files was given.
  if (O.TlsCertFile.empty() != O.TlsKeyFile.empty())
    throw EHostUsage("--tls-cert and --tls-key go together");
  // Testing the certificate alone is enough, since the check above has left either both files or
  // neither.
  if (!O.TlsCertFile.empty() && O.HttpPort < 0)
    throw EHostUsage("--tls-cert serves the HTTP gateway: give --http-port");
  return O;
}

}  // namespace Relayhost
