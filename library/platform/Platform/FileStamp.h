#pragma once
// What a file looks like from outside without reading it: its modification time to the
// nanosecond, its size and its identity (device and file number). A reader that keeps a copy
// of a small file's contents keeps the stamp it read under, and knows the copy is current as
// long as the file's stamp is the same; any rewrite, truncation or replacement changes it.
//
// The system's file clock moves in ticks of a few milliseconds, so two rewrites of one file
// inside one tick, leaving the same size, would show the same stamp. A writer that holds a
// file exclusively while it rewrites it calls StampLaterThan with the stamp it found, which
// moves the modification time on by the smallest step the file system keeps, so that
// modification times under that discipline only ever grow.
//
// Thread-safe; never throws.

#include <cstdint>

#include "Platform/PlatformText.h"

namespace Platform {

class TFileStream;

struct TFileStamp {
  bool Exists = false;
  std::int64_t ModifiedSeconds = 0;      // POSIX seconds
  std::int64_t ModifiedNanoseconds = 0;  // 0 .. 999999999 within that second
  std::int64_t Size = 0;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;

  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The stamp of a file by name, links followed; Exists False (all else 0) when there is no
// such file or it is a folder.
TFileStamp FileStampOf(const UnicodeString& FileName);
// The stamp of an open file.
TFileStamp FileStampOf(const TFileStream& File);
// When File's modification time is not later than Before's, sets it to Before's plus the
// smallest step the file system keeps (1 ns, else 1 us, 1 ms, 1 s). Nothing when Before does
// not exist or is another file. False only when the system refused every step.
bool StampLaterThan(TFileStream& File, const TFileStamp& Before);
// The same for a new file that is to take the place of Before's file (another file by
// identity): its time is put after Before's, so that under the discipline above a name's
// times keep growing, also when the system gives the new file the old one's number.
bool StampLaterThanReplaced(TFileStream& Replacement, const TFileStamp& Before);

}  // namespace Platform
