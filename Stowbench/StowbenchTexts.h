#pragma once
// Small texts of the maintenance program: its date forms, hex words and the proposed name of a
// backup copy. Month names are English whatever the locale. A date too damaged to decode (not
// a number, or outside the years 1 to 9999) shows as "Invalid Date" instead of raising, as the
// program must list every record of a damaged file. Pure functions: any thread; no throws.

#include <cstdint>

#include "Platform/DateTime.h"
#include "Platform/PlatformText.h"

namespace Stowbench {

using Platform::UnicodeString;

// "dd mmm yy hh:nn:ss": the date of a prime-index line ("05 Mar 24 14:03:09").
UnicodeString RecordDateText(Platform::TDateTime Date);
// "dd/mm/yyyy hh:nn:ss": the date of a lock-tab line ("05/03/2024 14:03:09").
UnicodeString LockDateText(Platform::TDateTime Date);
// "dd/mm/yy hh:nn": the write date of a record in the object analyser ("05/03/24 14:03").
UnicodeString ShortDateText(Platform::TDateTime Date);
// "yyyymmddhhnn": the minute of Now in names of backups ("202403051403"); zeros for a date
// that cannot be decoded.
UnicodeString MinuteStamp(Platform::TDateTime Now);
// Value as Digits upper-case hex digits (the low 32 bits).
UnicodeString HexWord(std::uint32_t Value, int Digits = 8);
// Decimal text of a number.
UnicodeString Num(std::int64_t Value);
// The proposed backup name of a data file: its file name up to its first ".", "-Backup-", Now
// as "yyyymmddhhnn" and ".vdb" ("Stock-Backup-202403051403.vdb" for /x/Stock.VDB).
UnicodeString BackupFileName(const UnicodeString& DataFileName, Platform::TDateTime Now);

}  // namespace Stowbench
