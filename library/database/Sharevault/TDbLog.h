#pragma once
// TDbLog: the log of one database object, timed lines appended to a text file beside its data
// file (the line and header layout are drawn in TDbLog.cpp), with the roll of a log grown large
// and the purge of this database's old rolled logs. It also keeps how the database reports its
// errors: whether a logged error is raised again (SuppressErrors), the last one logged, and
// whether a remote database's lines are copied to its server as well (CopiesToServer; the
// database sends them, since only it speaks to the server).
//
// The log file is opened for each line and closed after it, so several processes and several
// database objects share one log. Ownership: the log owns its open stream while a line is
// written. Threads: as its database. Append never raises.

#include <memory>

#include "Bytewell/AnsiString.h"
#include "Platform/DateTime.h"
#include "Platform/TFileStream.h"

namespace Sharevault {

using Bytewell::AnsiString;

// The two unit byte strings of log lines.
AnsiString CRLF();
AnsiString Lf();

class TDbLog {
 public:
  const AnsiString& FileName() const { return FFileName; }
  // Closes the log and takes the new name, creating its folder; raises
  // Keepsake::EInvalidPersistentFileAction "Invalid LogfileName::" + name + ": its folder
  // cannot be made: " + the first folder that could not be made and the system's reason.
  void SetFileName(const AnsiString& Name);
  // Rolled logs older than this are deleted at a roll; below 99 (no date set) the roll sets
  // it to 90 days before now.
  Platform::TDateTime PurgeOlderThan() const { return FPurgeOlderThan; }
  void SetPurgeOlderThan(Platform::TDateTime Value) { FPurgeOlderThan = Value; }

  // Appends one timed line, preceded by the header when it is this object's first (an empty
  // Strg writes only that header). Nothing without a file name; never raises.
  void Append(const AnsiString& Strg);
  void Close();
  // Rolls the log (as the first opening does) when it has grown past 200000 bytes; True when
  // it was rolled. Never raises.
  // A server that keeps a database open for days calls it once a day, since the log is
  // otherwise rolled only when a database object first opens it.
  bool RollIfLarge();

  bool SuppressErrors() const { return FSuppressErrors; }
  void SetSuppressErrors(bool Value) { FSuppressErrors = Value; }
  const AnsiString& LastError() const { return FLastError; }
  void SetLastError(const AnsiString& Value) { FLastError = Value; }
  // Takes ErrorStrg as the last error ("Suppressed Error::" in front while errors are
  // suppressed) and answers it, the line to log.
  const AnsiString& NoteError(const AnsiString& ErrorStrg);
  bool CopiesToServer() const { return FCopiesToServer; }
  void SetCopiesToServer(bool Value) { FCopiesToServer = Value; }

 private:
  bool Open();
  void Roll();
  void PurgeOld();

  AnsiString FFileName;
  Platform::TDateTime FPurgeOlderThan = 0;
  // The log stream, open only while a line (or the header) is written.
  std::unique_ptr<Platform::TFileStream> FStm;
  // The header was written by this object.
  bool FInitialized = false;
  bool FSuppressErrors = false;
  AnsiString FLastError;
  bool FCopiesToServer = false;
};

}  // namespace Sharevault
