/*
 * Holds the log's names and open flag in one process-wide state and appends to the file through
 * Append. A message first goes through OpenFormsLog, which writes the header once per opening;
 * setting the names or closing only clears the flag, so the next message starts a new header.
 */
#include "KVGeneralBaseForm/FormsLog.h"

#include "Platform/AppendFile.h"
#include "Platform/Clock.h"
#include "Platform/FileServices.h"
#include "Sharevault/EngineUtils.h"

namespace KVGeneralBaseForm {

namespace {

struct TFormsLogState {
  AnsiString FileName;
  AnsiString UserName;
  // "Open": the header of this opening is written. No file handle goes with it.
  bool Open = false;
};

TFormsLogState& State() {
  // Made at first use, so it does not depend on the order in which other files' statics are set
  // up.
  static TFormsLogState S;
  return S;
}

const AnsiString& CrLf() {
  static const AnsiString Bytes{13, 10};
  return Bytes;
}

Platform::UnicodeString PlatformName(const AnsiString& FileName) {
  return Platform::Utf8ToUnicode(FileName.View());
}

bool Append(const AnsiString& Bytes) {
  return Platform::AppendToFile(PlatformName(State().FileName), Bytes.Pointer(), Bytes.Length());
}

}  // namespace

bool OpenFormsLog() noexcept {
  TFormsLogState& S = State();
  if (S.Open) return true;
  if (S.FileName.IsEmpty()) return false;
  try {
    const Platform::UnicodeString Folder = Platform::ExtractFilePath(PlatformName(S.FileName));
    // A bare file name has no folder part, so there is nothing to make.
    if (!Folder.empty() && !Platform::DirectoryExists(Folder)) Platform::ForceDirectories(Folder);
    // Built whole and appended in one call, so lines from another process cannot land inside the
    // header.
    AnsiString Header =
        "  :" + CrLf() + " Appended on " + Sharevault::LogHeaderStamp(Platform::Now());
    if (!S.UserName.IsEmpty()) Header += CrLf() + "User Name::" + S.UserName;
    Header += CrLf();
    // A failed append leaves the log closed, and the next message tries the header again.
    S.Open = Append(Header);
  } catch (...) {
    S.Open = false;
  }
  return S.Open;
}

void SetFormsLogFile(const AnsiString& AFileName, const AnsiString& AUserName) noexcept {
  TFormsLogState& S = State();
  // Cleared even when the same name is set again, so a new header follows.
  S.Open = false;
  S.FileName = AFileName;
  S.UserName = AUserName;
}

void CloseFormsLog() noexcept { State().Open = false; }

void AppendFormsLogLine(const AnsiString& AClassName, const AnsiString& AText) noexcept {
  try {
    if (!OpenFormsLog()) return;
    Append(AClassName + ":" + AText + CrLf());
  } catch (...) {
    // The log is a witness, never a cause: a line that cannot be written is dropped.
  }
}

AnsiString& TestEditMarker() {
  static AnsiString Marker;
  return Marker;
}

void ResetFormsLog() noexcept {
  SetFormsLogFile(AnsiString(), AnsiString());
  TestEditMarker() = AnsiString();
}

}  // namespace KVGeneralBaseForm
