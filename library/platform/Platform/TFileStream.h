#pragma once
// TFileStream: a stream on one open of a disk file, with the open and share modes of the
// system's file API.
//
// Share modes are kept with flock on the open file description, taken without waiting when
// the file is opened and held until the stream is freed (or let go and taken again on the same
// open, LetGoShareLock and RetakeShareLock):
//   fmShareExclusive, and fmCreate     LOCK_EX: refused while any other open of the file
//   without a share mode               exists, in this process or another; while it stands,
//                                      every other open is refused.
//   fmShareDenyWrite, fmShareDenyNone,
//   an open without a share mode       LOCK_SH: refused only while an exclusive open exists.
// flock cannot tell readers from writers, so "deny write" admits other writers that open
// shared; exclusivity is the rule the database relies on, and that is exact.
//
// fmCreate creates the file or empties an existing one, and opens it for reading and writing.
// An existing file is emptied only after its lock has been granted, so a refused create never
// damages a file someone else holds.
//
// The stream remembers its position, so asking for it costs no system call; a seek moves
// nothing, and the read or write after it is a positioned one (pread, pwrite) at the
// remembered position: a reader that seeks back and forth between reads of bytes it holds
// pays nothing for it, and a seek costs no call of its own. The descriptor's offset is moved
// there only when the descriptor is lent (Handle); once lent, its offset is asked again,
// since a child process writing to it moves it.
//
// Every open looks, once it holds its share lock, that the name still stands for the file it
// opened and locked (device and file number), and opens the name again when not: a file
// removed or replaced under its name between the open and the lock is never the one held (but
// where the caller keeps the name from being replaced: TShareWait::NameKept).
//
// Raises EFOpenError "Cannot open file \"<name>\". <reason>" or EFCreateError
// "Cannot create file \"<name>\". <reason>" (name expanded to a full path). A file held
// elsewhere gives the reason "The process cannot access the file because it is being used by
// another process." One thread at a time per stream; any number of streams per file.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Platform/PlatformText.h"
#include "Platform/TStream.h"

namespace Platform {

// Open modes: one access mode, optionally or-ed with one share mode; or fmCreate, optionally
// or-ed with one share mode.
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmOpenWrite = 0x0001;
inline constexpr std::uint16_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint16_t fmShareCompat = 0x0000;
inline constexpr std::uint16_t fmShareExclusive = 0x0010;
inline constexpr std::uint16_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint16_t fmShareDenyNone = 0x0030;
inline constexpr std::uint16_t fmCreate = 0xFF00;

// How an open waits when its share lock is refused: the lock is asked for again after each
// pause (through Platform::DelayMicroseconds, so tests can act at the pause) until WaitMs have
// passed, by the monotonic clock or in pauses, whichever comes first. The first pause is a few
// tens of microseconds and each one after it twice the one before, up to PollMs: most holds
// last well under a millisecond, and a waiter takes the file about as soon as the holder lets
// go, where one ask followed by one long sleep can meet a different short hold every time it
// looks, and a fixed pause of a millisecond costs every waiter a millisecond. A long hold is
// asked about every PollMs. WaitMs 0: one ask, refused at once.
//
// InKernel: after the first refusal the open waits in the kernel for the holder to let go
// (TimedFlock.h), for what is left of WaitMs, and takes the file the moment it is free,
// without pauses or asks in between. While a test's pause is in force (Delay.h), and where
// the thread cannot have the timer's signal, it waits in pauses as above.
//
// NameKept: the caller holds what keeps the name from being replaced meanwhile (every process
// that puts a file in its place does so only under a hold the caller has), so the open does not
// look at the name once it holds the lock (see the class).
struct TShareWait {
  std::int64_t WaitMs = 0;
  std::int64_t PollMs = 1;
  bool InKernel = false;
  bool NameKept = false;
};

// A test seam: Hook, when set, runs in every open of a file between the open of its name and
// the share lock (given the name as opened), so that a test can act there (put another file in
// the name's place). In this process and the children it forks afterwards; an empty function
// removes it. Set it only while no other thread opens files.
void SetOpenToLockHook(std::function<void(const UnicodeString&)> Hook);

class TFileStream : public TStream {
  KV_CLASS(TFileStream, TStream)

 public:
  TFileStream(const UnicodeString& FileName, std::uint16_t Mode);
  // The same, waiting for a refused share lock as Wait says.
  TFileStream(const UnicodeString& FileName, std::uint16_t Mode, const TShareWait& Wait);
  ~TFileStream() override;  // closes the file, which releases its share lock and range locks

  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t Size() override;
  // Cuts or extends the file; raises EStreamError when the system refuses.
  void SetSize(std::int64_t NewSize) override;

  // The file descriptor, for the byte-range locks (RangeLock.h), positioned reads and writes
  // and child processes; its offset stands at the stream's position.
  std::intptr_t Handle() const;
  // The file descriptor for calls that neither read, write nor move its offset (fstat,
  // futimens): unlike Handle, nothing is lent, and the stream keeps its position without
  // asking the system again.
  int Descriptor() const { return FHandle; }
  // A value no other stream of this process has had, renewed by every write and size change
  // made through this stream (WriteAt included): a reader holding bytes it read earlier can
  // tell whether this stream may have changed them since.
  std::uint64_t WriteStamp() const { return FWriteStamp; }
  // The name as given to the constructor.
  const UnicodeString& FileName() const { return FFileName; }
  // The device and file number of the file this stream has open (an open file keeps both), as
  // a stamp of it gives them: whether a name still stands for this file needs no call on it.
  std::uint64_t Device() const { return FDevice; }
  std::uint64_t Inode() const { return FInode; }
  // The modification time (POSIX seconds and nanoseconds) and size the file's name showed once
  // the open held its share lock: the open looks that the name still stands for the file it
  // locked (it opens the name again when not). Not known (size -1) for an open with NameKept. As of
  // the open: a stamp of the file held since, against writers, needs no call of its own
  // (FileStamp.h, OpenedStampOf). The size is -1 after a create, which empties the file after that
  // look.
  std::int64_t OpenedSeconds() const { return FOpenedSeconds; }
  std::int64_t OpenedNanoseconds() const { return FOpenedNanoseconds; }
  std::int64_t OpenedSize() const { return FOpenedSize; }

  // The share lock the open took is let go while the file stays open: every other open is
  // admitted as after the close of this one (and removing or renaming the file too).
  void LetGoShareLock();
  // Takes again the share lock the open took (exclusive or shared as then), waiting as Wait
  // says. True when it is held on the file FileName() stands for now; False, nothing held,
  // when the name stands for another file or none (the file was removed, or moved away and
  // another put in its place, meanwhile): the caller opens the name afresh. Raises EFOpenError
  // as the open does when another open holds the file through the whole wait.
  bool RetakeShareLock(const TShareWait& Wait);

 private:
  int FHandle = -1;
  UnicodeString FFileName;
  // The share lock: exclusive or shared, whether held now, and the file it is on.
  bool FExclusive = false;
  bool FShareHeld = false;
  std::uint64_t FDevice = 0;
  std::uint64_t FInode = 0;
  std::int64_t FOpenedSeconds = 0;
  std::int64_t FOpenedNanoseconds = 0;
  std::int64_t FOpenedSize = -1;
  // The position, when FPositionKnown; FSeekPending: the descriptor's offset is still to be
  // moved there.
  mutable std::int64_t FPosition = 0;
  mutable bool FPositionKnown = true;
  mutable bool FSeekPending = false;
  std::uint64_t FWriteStamp = 0;

  void RenewWriteStamp();
  void SyncOffset() const;
  friend std::int64_t WriteAt(TFileStream& File, std::int64_t Offset, const void* Buffer,
                              std::int64_t Count);
  friend std::int64_t WritePiecesAt(TFileStream& File, std::int64_t Offset,
                                    const std::vector<std::string_view>& Pieces);
};

}  // namespace Platform
