// The database log: timed lines appended to a text file beside the data file.
//
// Each line is "nn:ss.zzz::" (minutes, seconds, milliseconds of the clock), the message and
// LF CR. The first line a database object logs is preceded by a header of three lines:
//   "  :" CR LF
//   " Appended on ddd dd-mm-yyyy hh:nn:ss" LF CR      (English day name)
//   the program's version text LF CR
// A log is opened per line and each line is handed to the system in one append, so several
// processes share one log and their lines interleave whole. The log keeps some disk past its
// end for the lines to come, so that a full disk's failures are still logged, and a line the
// disk takes only in part still ends as a line. A log past 200000 bytes is moved
// to base + "mmddsszzz" + ".log" at the first opening by a database object, and rolled logs of
// this database (base + nine digits + extension, nothing else) older than the purge date are
// deleted.

#include "Sharevault/TDbLog.h"

#include <cstdio>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/TKVObjectFile.h"
#include "Platform/AppendFile.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineUtils.h"

namespace Sharevault {

namespace {

// A log longer than this is rolled when a database object first opens it.
constexpr std::int64_t LogRollSize = 200000;
// Without a purge date, rolled logs older than this many days are deleted.
constexpr int LogKeepDays = 90;
constexpr int RolledStampDigits = 9;

struct TStampParts {
  std::uint16_t Year, Month, Day, Hour, Min, Sec, MSec;
};

TStampParts Decode(Platform::TDateTime When) {
  TStampParts P{};
  Platform::DecodeDate(When, P.Year, P.Month, P.Day);
  Platform::DecodeTime(When, P.Hour, P.Min, P.Sec, P.MSec);
  return P;
}

AnsiString Printed(const char* Format, auto... Values) {
  char Buffer[64];
  const int N = std::snprintf(Buffer, sizeof Buffer, Format, Values...);
  return AnsiString(std::string_view(Buffer, N > 0 ? static_cast<std::size_t>(N) : 0));
}

// "nn:ss.zzz"
AnsiString LineStamp(Platform::TDateTime When) {
  const TStampParts P = Decode(When);
  return Printed("%02u:%02u.%03u", unsigned{P.Min}, unsigned{P.Sec}, unsigned{P.MSec});
}

// "mmddsszzz"
AnsiString RolledStamp(Platform::TDateTime When) {
  const TStampParts P = Decode(When);
  return Printed("%02u%02u%02u%03u", unsigned{P.Month}, unsigned{P.Day}, unsigned{P.Sec},
                 unsigned{P.MSec});
}

// The room a log keeps on the disk past its end for lines to come: a disk that fills up (its
// writers' failures are what the log is for) still takes a few hundred lines.
constexpr std::int64_t LogKeptRoom = 64 * 1024;

bool AppendBytes(const AnsiString& FileName, const AnsiString& Bytes) {
  return Platform::AppendToFile(ToPlatformName(FileName), Bytes.Pointer(), Bytes.Length(),
                                LogKeptRoom);
}

bool AllDigits(std::u16string_view S) {
  for (char16_t C : S) {
    if (C < u'0' || C > u'9') return false;
  }
  return true;
}

}  // namespace

AnsiString LogHeaderStamp(Platform::TDateTime When) {
  static const char* const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const TStampParts P = Decode(When);
  return Printed("%s %02u-%02u-%04u %02u:%02u:%02u", Days[Platform::DayOfWeek(When) - 1],
                 unsigned{P.Day}, unsigned{P.Month}, unsigned{P.Year}, unsigned{P.Hour},
                 unsigned{P.Min}, unsigned{P.Sec});
}

AnsiString CRLF() { return AnsiString{13, 10}; }
AnsiString Lf() { return AnsiString{10}; }

void TDbLog::Append(const AnsiString& Strg) {
  try {
    if (!Open()) return;
    if (!Strg.IsEmpty()) {
      const AnsiString Line = LineStamp(Platform::Now()) + "::" + Strg + Lf() + AnsiString{13};
      AppendBytes(FFileName, Line);
    }
  } catch (...) {
    // Logging never fails the operation that logs.
  }
  Close();
}

bool TDbLog::Open() {
  if (FStm) return true;
  if (FFileName.IsEmpty()) return false;
  try {
    const Platform::UnicodeString Name = ToPlatformName(FFileName);
    if (!Platform::FileExists(Name) && !Platform::AppendToFile(Name, "", 0)) return false;
    FStm = std::make_unique<Platform::TFileStream>(
        Name, Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
    if (!FInitialized) {
      if (FStm->Size() > LogRollSize) Roll();
      AnsiString Header = AnsiString("  :") + CRLF() + " Appended on " +
                          LogHeaderStamp(Platform::Now()) + Lf() + AnsiString{13};
      try {
        const AnsiString Version = GetFileVersion();
        if (!Version.IsEmpty()) Header += Version + Lf() + AnsiString{13};
      } catch (...) {
        // The header goes without the version line.
      }
      AppendBytes(FFileName, Header);
      FInitialized = true;
    }
    return true;
  } catch (...) {
    return false;
  }
}

void TDbLog::Roll() {
  FStm.reset();
  const Platform::UnicodeString Name = ToPlatformName(FFileName);
  const Platform::UnicodeString Rolled =
      Platform::ChangeFileExt(Name, u"") + ToPlatformName(RolledStamp(Platform::Now())) + u".log";
  // The rename never replaces a file: when the rolled name is taken (two rolls in one
  // millisecond of a month's minute) the log is simply not rolled this time.
  if (Platform::RenameFile(Name, Rolled)) Platform::AppendToFile(Name, "", 0);
  FStm = std::make_unique<Platform::TFileStream>(
      Name, Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
  PurgeOld();
}

void TDbLog::PurgeOld() {
  if (FFileName.IsEmpty()) return;
  if (FPurgeOlderThan < 99) FPurgeOlderThan = Platform::Now() - LogKeepDays;
  const Platform::UnicodeString Name = ToPlatformName(FFileName);
  const Platform::UnicodeString Ext = Platform::ExtractFileExt(Name);
  const Platform::UnicodeString Base =
      Platform::ExtractFileName(Platform::ChangeFileExt(Name, u""));
  const Platform::UnicodeString Folder = Platform::ExtractFilePath(Name);
  // Only this database's rolled logs: base + nine digits + extension. A wider mask (base*)
  // would take the logs of every database whose name begins with this one's.
  for (const Platform::TFileEntry& Entry : Platform::FindFiles(Folder + Base + u"*" + Ext)) {
    if (Entry.Name.size() != Base.size() + RolledStampDigits + Ext.size()) continue;
    if (!AllDigits(std::u16string_view(Entry.Name).substr(Base.size(), RolledStampDigits))) {
      continue;
    }
    Keepsake::PurgeFilesOlderThan(FromPlatformName(Folder + Entry.Name), FPurgeOlderThan);
  }
}

void TDbLog::SetFileName(const AnsiString& Name) {
  Close();
  FFileName = Name;
  if (Name.IsEmpty()) return;
  const Platform::UnicodeString Folder = Platform::ExtractFileDir(ToPlatformName(Name));
  if (Folder.empty() || Platform::DirectoryExists(Folder)) return;
  std::string Why;
  if (!Platform::ForceDirectories(Folder, Why)) {
    throw Keepsake::EInvalidPersistentFileAction("Invalid LogfileName::" + Name.ToStdString() +
                                                 ": its folder cannot be made: " + Why);
  }
}

void TDbLog::Close() { FStm.reset(); }

const AnsiString& TDbLog::NoteError(const AnsiString& ErrorStrg) {
  FLastError = FSuppressErrors ? AnsiString("Suppressed Error::") + ErrorStrg : ErrorStrg;
  return FLastError;
}

bool TDbLog::RollIfLarge() {
  if (FFileName.IsEmpty()) return false;
  bool Rolled = false;
  try {
    const Platform::UnicodeString Name = ToPlatformName(FFileName);
    if (Platform::FileExists(Name)) {
      std::int64_t Size = 0;
      {
        Platform::TFileStream Log(Name, Platform::fmOpenRead | Platform::fmShareDenyNone);
        Size = Log.Size();
      }
      if (Size > LogRollSize) {
        Roll();
        Rolled = true;
        // The next line starts the new log with its header.
        FInitialized = false;
      }
    }
  } catch (const Platform::Exception&) {
    // A log that cannot be rolled now is rolled another day.
  }
  Close();
  return Rolled;
}

}  // namespace Sharevault
