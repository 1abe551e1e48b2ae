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
// A writer that may not set a file's time (the file is another user's) cannot keep that
// discipline, and a file system with whole-second times keeps no finer step than a second: two
// rewrites within one tick of the file clock may then leave one stamp, even one file number (a
// file system gives a freed number out again). A stamp therefore tells a copy is current only
// once the clock has moved past the tick its time lies in (StampSettled): a copy read while
// its stamp was not settled is checked again at its next use, as racy.
//
// Thread-safe; never throws.

#include <cstdint>
#include <initializer_list>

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
// The stamp File's name showed once its open held the share lock (TFileStream::OpenedSeconds),
// without a call: File's stamp for as long as it is held against writers and not written
// through. Exists False after a create.
TFileStamp OpenedStampOf(const TFileStream& File);
// When File's modification time is not later than Before's, sets it to Before's plus the
// smallest step the file system keeps (1 ns, else 1 us, 1 ms, 1 s). Nothing when Before does
// not exist or is another file. False only when the system refused every step.
bool StampLaterThan(TFileStream& File, const TFileStamp& Before);
// The same for a new file that is to take the place of Before's file (another file by
// identity): its time is put after Before's, so that under the discipline above a name's
// times keep growing, also when the system gives the new file the old one's number.
bool StampLaterThanReplaced(TFileStream& Replacement, const TFileStamp& Before);

// Whether any rewrite of the file from now on is sure to leave a modification time other than
// Stamp's: the file clock has moved past the tick Stamp's time lies in. The tick is the
// coarser of the file system's step (whole seconds when the time has no fraction, taken as two
// for the file systems that keep even seconds; else the largest power of ten the fraction is a
// multiple of) and the system clock's own tick, which stamps files. Taken while the file is
// held against writers, the answer holds for every change made after the hold. False for a
// stamp of no file.
bool StampSettled(const TFileStamp& Stamp);

// Puts the modification time of File, which this process holds against writers and has just
// written, back to the latest time that is settled already (StampSettled), so that a copy of
// what File holds now is known current from the first look at its stamp: no rewrite can leave
// that time again (the file clock has passed it, and a writer under the discipline above puts
// its time past it). The time stays later than each stamp in Before (the file File replaces,
// and File's own stamp before the write), as the discipline asks. Where the settled time is
// not later than all of them (a change less than two ticks ago), the time goes back only to
// just past the latest of them, so that changes in quick succession stay close behind it and
// the first one a little later settles; a time not past them at all (a file system that gave
// the write a time at or before theirs) goes past the latest as StampLaterThanReplaced puts it.
// True when File's stamp is settled on return; False under the test seam below (nothing
// changed), on a file system keeping coarser times than the clock's tick, or where the system
// refused. Stamp, when given, receives File's stamp on return (as FileStampOf gives it; Exists
// False where File could not be asked), so that a writer needs no call of its own for it.
bool SettleStamp(TFileStream& File, std::initializer_list<TFileStamp> Before,
                 TFileStamp* Stamp = nullptr);
// The same for a file this process has just written (through File, holding it against writers
// all the while): its time is the clock's of that write, not settled yet, and is set without
// a look at it first.
bool SettleWrittenStamp(TFileStream& File, std::initializer_list<TFileStamp> Before,
                        TFileStamp* Stamp = nullptr);

// A test seam: file times as a file system with whole-second times shows them to a process
// that may not set them. Stamps lose their fraction of a second, and StampLaterThan and
// StampLaterThanReplaced change nothing and answer False. For this process and the children
// it forks afterwards.
void SimulateWholeSecondFileTimes(bool On);

}  // namespace Platform
