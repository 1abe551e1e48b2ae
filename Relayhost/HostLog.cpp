/*
 * Writes stamped lines to a file or to standard error, and keeps lines caused by peers within a
 * quota. Line and PeerLine take FMutex and hand their text to Write, which relies on the caller
 * holding it. PeerLine keeps one window per Kind in FPeerLines; the destructor reports what is
 * still uncounted there.
 */
#include "Relayhost/HostLog.h"

#include <cstdio>

#include "Platform/AppendFile.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/Exception.h"
#include "Platform/MonotonicClock.h"
#include "Platform/PlatformText.h"

namespace Relayhost {

namespace {

// Enough for any database name a client may rightly send.
constexpr std::size_t SafeTextLimit = 100;

std::string Stamp() {
  const Platform::TDateTime Now = Platform::Now();
  std::uint16_t Year, Month, Day, Hour, Min, Sec, MSec;
  Platform::DecodeDate(Now, Year, Month, Day);
  Platform::DecodeTime(Now, Hour, Min, Sec, MSec);
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "%04u-%02u-%02u %02u:%02u:%02u.%03u", unsigned{Year},
                unsigned{Month}, unsigned{Day}, unsigned{Hour}, unsigned{Min}, unsigned{Sec},
                unsigned{MSec});
  return Buffer;
}

std::string LeftOutLine(const std::string& Kind, int Count) {
  return "left out " + std::to_string(Count) + " more lines of " + Kind;
}

}  // namespace

THostLog::THostLog(const std::string& FileName) : FFileName(FileName) {
  // Appending zero bytes tests the file at construction, because Write later ignores the result of
  // its appends.
  if (!FFileName.empty() && !Platform::AppendToFile(Platform::Utf8ToUnicode(FFileName), "", 0))
    throw Platform::Exception("Cannot write the log " + FFileName);
}

void THostLog::Line(const std::string& Text) {
  const std::lock_guard<std::mutex> Hold(FMutex);
  Write(Text);
}

void THostLog::PeerLine(const std::string& Kind, const std::string& Text) {
  const std::int64_t Now = Platform::MonotonicMilliseconds();
  const std::lock_guard<std::mutex> Hold(FMutex);
  TPeerLines& Lines = FPeerLines[Kind];
  // A window opens with a Kind's first line, not on a fixed schedule. Written is 0 only in an
  // entry just created by the lookup above.
  if (Lines.Written == 0 || Now - Lines.WindowStart >= PeerWindowMs) {
    if (Lines.LeftOut > 0) Write(LeftOutLine(Kind, Lines.LeftOut));
    Lines = TPeerLines{Now, 0, 0};
  }
  // With 60 lines in one window, 50 are written and LeftOut ends at 10.
  if (Lines.Written >= PeerLinesPerWindow) {
    ++Lines.LeftOut;
    return;
  }
  ++Lines.Written;
  Write(Text);
}

THostLog::~THostLog() {
  const std::lock_guard<std::mutex> Hold(FMutex);
  for (const auto& [Kind, Lines] : FPeerLines)
    if (Lines.LeftOut > 0) Write(LeftOutLine(Kind, Lines.LeftOut));
}

void THostLog::Write(const std::string& Text) {
  const std::string Whole = Stamp() + " " + Text + "\n";
  if (FFileName.empty()) {
    std::fputs(Whole.c_str(), stderr);
    std::fflush(stderr);
    return;
  }
  Platform::AppendToFile(Platform::Utf8ToUnicode(FFileName), Whole.data(),
                         static_cast<std::int64_t>(Whole.size()));
}

std::string THostLog::Safe(std::string_view PeerText) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Out;
  // The cut counts input bytes, so 100 control bytes still grow to 400 characters.
  for (const char C : PeerText.substr(0, SafeTextLimit)) {
    // Where char is signed, byte C3 would be negative and could not serve as an index into Hex.
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte < 32 || Byte >= 127) {
      Out += '[';
      Out += Hex[Byte >> 4];
      Out += Hex[Byte & 15];
      Out += ']';
    } else {
      Out += C;
    }
  }
  if (PeerText.size() > SafeTextLimit) Out += "...";
  return Out;
}

}  // namespace Relayhost
