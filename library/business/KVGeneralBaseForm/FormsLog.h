#pragma once
// The forms change log: a text file to which the edit dialogs append the failures and events
// of their forms. The address database names it (SetFormsLogFile) when it reads the log-on
// state; for a local database it is the database's own log file, which the engine appends to
// as well.
//
// Layout (bytes; every line ends CR LF, also where the engine's lines in the same file end
// otherwise):
//   "  :" CR LF
//   " Appended on " ddd dd-mm-yyyy hh:nn:ss CR LF      (local time, English day names)
//   "User Name::" <user> CR LF                         (only when a user name is set)
//   then one line per message: <dialog class name> ":" <text> CR LF
// The header is written each time the log is opened: at the first message after the file
// name was set (or the log closed).
//
// No handle is kept between messages: each line is appended in one write to a file opened for
// that write alone (in append mode, holding the shared share-mode lock only meanwhile), so the
// engine may roll the file between two lines and several processes interleave whole lines.
//
// Threads: GUI thread only. Nothing here throws: a log that cannot be written is skipped.

#include "Bytewell/AnsiString.h"

namespace KVGeneralBaseForm {

using Bytewell::AnsiString;

// True when the log is open; False without a file name. Otherwise makes the file's folder and
// the file when missing and appends the header; False (the log stays closed) when that fails.
bool OpenFormsLog() noexcept;
// Closes the log and sets the file name and user name (empty values switch the log off).
void SetFormsLogFile(const AnsiString& AFileName, const AnsiString& AUserName) noexcept;
// Closes the log; the next message opens it again (with a new header).
void CloseFormsLog() noexcept;
// Appends AClassName ":" AText CR LF when OpenFormsLog succeeds.
void AppendFormsLogLine(const AnsiString& AClassName, const AnsiString& AText) noexcept;

// The marker TestEditAChange appends; set by a test harness, empty at start.
AnsiString& TestEditMarker();

// Unit shut-down of the log's part: closes it and empties the file name, user name and marker.
void ResetFormsLog() noexcept;

}  // namespace KVGeneralBaseForm
