#pragma once
// Small pieces shared by the client and the server side of the supplementary indexes of a
// remote database (DbSupIndexRemote.cpp, DbSupIndexServer.cpp).

#include <cstdint>

#include "Bytewell/AnsiString.h"
#include "Platform/DateTime.h"

namespace Sharevault {

// The most bytes of an index image a "Rst" body is read for.
inline constexpr std::size_t MaxRstImageBytes = 2000000;
// The offline road asks this often, this far apart, whether the background worker has
// brought the list: about 34 seconds in all.
inline constexpr int OfflineIndexChecks = 170;
inline constexpr std::int64_t OfflineIndexCheckMs = 200;
// A locking read's hold on a server's index file ends after this long without use.
inline constexpr double RemoteIndexHoldIdleDays = 10.0 / 86400.0;

// The date and time an MS-DOS date and time stands for (bits 0-4 seconds / 2, 5-10 minutes,
// 11-15 hours, 16-20 day, 21-24 month, 25-31 years since 1980); False for a value that is no
// date (a wire date made larger than its file's date may be none).
bool DosDateToDateTime(std::int32_t Dos, Platform::TDateTime& When);
// "dd mmm hh:nn" and "mmm dd hh:nn:ss.zzz", English month names.
Bytewell::AnsiString DayMonthTimeText(Platform::TDateTime When);
Bytewell::AnsiString MonthDayTimeText(Platform::TDateTime When);
// Text that came from a peer, fit for a log line: bytes below 32 and 127 as "[hh]", the whole
// cut to 1000 bytes, so that no peer can forge log lines or flood the log.
Bytewell::AnsiString PeerLogText(const Bytewell::AnsiString& Text);

}  // namespace Sharevault
