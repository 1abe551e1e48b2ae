#include "Relayhost/HostOptions.h"

#include <charconv>
#include <functional>
#include <map>

namespace Relayhost {

namespace {

int WholeNumber(const std::string& Option, const std::string& Text, int Lowest, int Highest) {
  int Value = 0;
  const char* End = Text.data() + Text.size();
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
  if (Text.empty() || Error != std::errc() || Stop != End || Value < Lowest || Value > Highest)
    throw EHostUsage(Option + " wants a number from " + std::to_string(Lowest) + " to " +
                     std::to_string(Highest) + ", not '" + Text + "'");
  return Value;
}

std::vector<std::string> SplitFolders(const std::string& Text) {
  std::vector<std::string> Folders;
  std::size_t Start = 0;
  for (;;) {
    const std::size_t Comma = Text.find(',', Start);
    const std::string Folder = Text.substr(Start, Comma - Start);
    if (Folder.empty()) throw EHostUsage("--serve has an empty folder name");
    Folders.push_back(Folder);
    if (Comma == std::string::npos) return Folders;
    Start = Comma + 1;
  }
}

}  // namespace

THostOptions ParseHostCommandLine(const std::vector<std::string>& Args) {
  THostOptions O;
  using TSetter = std::function<void(const std::string& Option, const std::string& Value)>;
  const std::map<std::string, TSetter> Valued = {
      {"--serve",
       [&](const std::string&, const std::string& V) {
         for (const std::string& F : SplitFolders(V)) O.ServedFolders.push_back(F);
       }},
      {"--tcp-port", [&](const std::string& N,
                         const std::string& V) { O.TcpPort = WholeNumber(N, V, 0, 65535); }},
      {"--http-port", [&](const std::string& N,
                          const std::string& V) { O.HttpPort = WholeNumber(N, V, 0, 65535); }},
      {"--http-path",
       [&](const std::string& N, const std::string& V) {
         if (V.empty() || V[0] != '/') throw EHostUsage(N + " must start with '/'");
         O.HttpPath = V;
       }},
      {"--default-personality-file",
       [&](const std::string&, const std::string& V) { O.DefaultPersonalityFile = V; }},
      {"--tls-cert", [&](const std::string&, const std::string& V) { O.TlsCertFile = V; }},
      {"--tls-key", [&](const std::string&, const std::string& V) { O.TlsKeyFile = V; }},
      {"--vsa", [&](const std::string&, const std::string& V) { O.VsaFile = V; }},
      {"--timer-ms", [&](const std::string& N,
                         const std::string& V) { O.TimerMs = WholeNumber(N, V, 1, 3600000); }},
      {"--bind", [&](const std::string&, const std::string& V) { O.Bind = V; }},
      {"--log", [&](const std::string&, const std::string& V) { O.LogFile = V; }},
      {"--max-handshakes-per-minute",
       [&](const std::string& N, const std::string& V) {
         O.MaxHandshakesPerMinute = WholeNumber(N, V, 1, 1000000);
       }},
      {"--frame-idle-ms",
       [&](const std::string& N, const std::string& V) {
         O.FrameIdleMs = WholeNumber(N, V, 1, 3600000);
       }},
      {"--handshake-ms", [&](const std::string& N,
                             const std::string& V) { O.HandshakeMs = WholeNumber(N, V, 1, 600000); }},
      {"--fresh-session-ms",
       [&](const std::string& N, const std::string& V) {
         O.FreshSessionMs = WholeNumber(N, V, 1, 3600000);
       }},
      {"--max-unadmitted", [&](const std::string& N,
                               const std::string& V) { O.MaxUnadmitted = WholeNumber(N, V, 1, 4096); }},
      {"--max-unadmitted-per-address",
       [&](const std::string& N, const std::string& V) {
         O.MaxUnadmittedPerAddress = WholeNumber(N, V, 1, 4096);
       }},
  };
  const std::map<std::string, bool*> Flags = {{"--test-fixed-key", &O.TestFixedKey},
                                              {"--refuse-anonymous", &O.RefuseAnonymous}};

  for (std::size_t I = 0; I < Args.size(); ++I) {
    std::string Name = Args[I];
    std::string Value;
    bool HasValue = false;
    if (const std::size_t Equals = Name.find('=');
        Name.rfind("--", 0) == 0 && Equals != std::string::npos) {
      Value = Name.substr(Equals + 1);
      Name.resize(Equals);
      HasValue = true;
    }
    if (const auto Flag = Flags.find(Name); Flag != Flags.end()) {
      if (HasValue) throw EHostUsage(Name + " takes no value");
      *Flag->second = true;
      continue;
    }
    const auto Setter = Valued.find(Name);
    if (Setter == Valued.end()) {
      if (Name == "--default-personality")
        throw EHostUsage(
            "the default personality is a secret: give it with --default-personality-file or "
            "RELAYHOST_DEFAULT_PERSONALITY, never on the command line");
      throw EHostUsage("unknown option '" + Name + "'");
    }
    if (!HasValue) {
      if (I + 1 >= Args.size()) throw EHostUsage(Name + " wants a value");
      Value = Args[++I];
    }
    Setter->second(Name, Value);
  }
  if (O.ServedFolders.empty()) throw EHostUsage("--serve DIR[,DIR...] is required");
  if (O.TcpPort < 0 && O.HttpPort < 0)
    throw EHostUsage("give --tcp-port or --http-port (0: any free port)");
  if (O.TlsCertFile.empty() != O.TlsKeyFile.empty())
    throw EHostUsage("--tls-cert and --tls-key go together");
  if (!O.TlsCertFile.empty() && O.HttpPort < 0)
    throw EHostUsage("--tls-cert serves the HTTP gateway: give --http-port");
  return O;
}

}  // namespace Relayhost
