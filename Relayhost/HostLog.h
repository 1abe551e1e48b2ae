#pragma once
// THostLog: the server's own log of what it does: start and stop, the databases it serves,
// sessions starting and ending, refused clients with the reason, and warnings about its access
// rights. Each line is "yyyy-mm-dd hh:nn:ss.zzz " + the text, appended whole to the log file
// (or written to standard error when there is none).
//
// What a client knows must stay secret stays out: no personality, key or transaction body is
// ever written here, and texts that come from a client (a database name) go through Safe.
//
// Thread-safe: lines of different threads never mix. Writing never raises; the constructor
// raises Platform::Exception "Cannot write the log " + name when the file cannot be appended to.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace Relayhost {

class THostLog {
 public:
  explicit THostLog(const std::string& FileName);
  THostLog(const THostLog&) = delete;
  THostLog& operator=(const THostLog&) = delete;

  void Line(const std::string& Text);
  // A line a peer's doing brings about (a connection closed or refused, a handshake refused):
  // at most PeerLinesPerWindow lines of one Kind in PeerWindowMs; past that they are only
  // counted, and the next line of the Kind after the window, or the log's end, says how many
  // were left out. A peer that hammers the server cannot fill the disk through its log.
  void PeerLine(const std::string& Kind, const std::string& Text);
  ~THostLog();

  static constexpr int PeerLinesPerWindow = 50;
  static constexpr std::int64_t PeerWindowMs = 10000;

  // A text from a client, fit for a log line: bytes below 32, 127 and above as "[hh]", cut to
  // 100 bytes, so a client cannot forge lines or fill the log.
  static std::string Safe(std::string_view PeerText);

 private:
  struct TPeerLines {
    std::int64_t WindowStart = 0;
    int Written = 0;
    int LeftOut = 0;
  };
  void Write(const std::string& Text);  // under FMutex

  std::mutex FMutex;
  std::string FFileName;
  std::map<std::string, TPeerLines> FPeerLines;
};

}  // namespace Relayhost
