/*
 * Wraps POSIX file calls in routines that report failure through their results. In-use detection
 * rests on flock: DeleteFile and RenameFile hold an exclusive lock while the name changes, and
 * CopyFile holds a shared lock on the source and an exclusive one on the target. A lock ends when
 * its descriptor is closed, so the TFd and TExclusiveHold objects must outlive the step they
 * protect. The path routines work on text alone, except ExpandFileName, which may ask for the
 * current folder; ForceDirectories and FindFiles build on them.
 */
#include "Platform/FileServices.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/CopyFileHook.h"
#include "Platform/SystemCallCounter.h"
#include "Platform/SystemError.h"

namespace Platform {
namespace {

// One file descriptor, closed with the object.
class TFd {
 public:
  // A negative number means no file, so the result of a failed open can be stored directly and
  // tested through Get.
  explicit TFd(int Fd = -1) : FFd(Fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  void Reset(int Fd) {
    if (FFd >= 0) ::close(FFd);
    FFd = Fd;
  }
  // Closes now and reports whether the system accepted the close (late write errors).
  bool Close() {
    const int Fd = FFd;
    // Cleared before closing, so that the destructor cannot close the same number again after the
    // system has given it to another open.
    FFd = -1;
    return Fd < 0 || ::close(Fd) == 0;
  }

 private:
  int FFd;
};

// Holds an exclusive flock on a file for the duration of a delete or rename. The lock is what
// every TFileStream open conflicts with, so "in use" means: some stream has the file open.
// A file this process cannot open at all (no permission, a link) is not locked and not
// reported in use; the system's own checks then decide.
class TExclusiveHold {
 public:
  explicit TExclusiveHold(const std::string& Name) {
    // O_NOFOLLOW makes the open fail on a symbolic link instead of locking its target; O_NONBLOCK
    // keeps the open from waiting on a named pipe.
    constexpr int Flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    FFd.Reset(::open(Name.c_str(), O_RDONLY | Flags));
    // A file with write permission alone can still be locked, since flock does not depend on the
    // open mode.
    if (FFd.Get() < 0 && errno == EACCES) FFd.Reset(::open(Name.c_str(), O_WRONLY | Flags));
    // When the lock is granted it stays with FFd until this object is destroyed, which covers the
    // caller's unlink or rename.
    FInUse = FFd.Get() >= 0 && ::flock(FFd.Get(), LOCK_EX | LOCK_NB) != 0;
  }
  bool InUse() const { return FInUse; }

 private:
  TFd FFd;
  bool FInUse = false;
};

bool WriteAll(int Fd, const char* Bytes, std::size_t Count) {
  while (Count > 0) {
    // A write may take fewer bytes than asked, so the loop advances by what was accepted. A result
    // of 0 counts as failure, or the loop could spin without progress.
    const ssize_t N = ::write(Fd, Bytes, Count);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Bytes += N;
    Count -= static_cast<std::size_t>(N);
  }
  return true;
}

bool CopyBytes(int From, int To) {
  // 64 KiB: few system calls per megabyte, little memory.
  std::vector<char> Buffer(65536);
  for (;;) {
    // A result of 0 is the end of the file; a read interrupted by a signal is simply repeated.
    const ssize_t N = ::read(From, Buffer.data(), Buffer.size());
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return false;
    if (N == 0) return true;
    if (!WriteAll(To, Buffer.data(), static_cast<std::size_t>(N))) return false;
  }
}

bool SameFile(const struct stat& A, const struct stat& B) {
  return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// Wildcard match of whole names: '*' any run, '?' one code unit, everything else literal.
bool MatchesMask(std::u16string_view Name, std::u16string_view Mask) {
  // StarM remembers the latest '*' and StarN where its run ends in the name. On a mismatch the run
  // grows by one unit and matching resumes after the star. For "aab" against "*ab", the first 'a'
  // matches, 'b' then fails on the second 'a', the star takes over the first 'a', and "ab"
  // matches.
  std::size_t N = 0, M = 0, StarM = std::u16string_view::npos, StarN = 0;
  while (N < Name.size()) {
    if (M < Mask.size() && (Mask[M] == u'?' || Mask[M] == Name[N])) {
      ++N;
      ++M;
    } else if (M < Mask.size() && Mask[M] == u'*') {
      StarM = M++;
      StarN = N;
    } else if (StarM != std::u16string_view::npos) {
      M = StarM + 1;
      N = ++StarN;
    } else {
      return false;
    }
  }
  while (M < Mask.size() && Mask[M] == u'*') ++M;
  // Stars left at the end match an empty run; any other mask character left over means the name
  // was too short.
  return M == Mask.size();
}

std::size_t LastDelimiter(const UnicodeString& S) { return S.rfind(PathDelim); }

}  // namespace

bool FileExists(const UnicodeString& FileName) {
  struct stat Info;
  CountSystemCall(TSystemCall::Stat);
  return ::stat(UnicodeToUtf8(FileName).c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

bool DirectoryExists(const UnicodeString& Directory) {
  struct stat Info;
  CountSystemCall(TSystemCall::Stat);
  return ::stat(UnicodeToUtf8(Directory).c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

bool DeleteFile(const UnicodeString& FileName) {
  const std::string Name = UnicodeToUtf8(FileName);
  struct stat Info;
  // lstat looks at the entry itself, so a symbolic link is judged as a link and can be removed
  // even when its target is gone.
  if (::lstat(Name.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode)) return false;
  // Must stay a named local: a temporary would give up the lock before the unlink below.
  TExclusiveHold Hold(Name);
  if (Hold.InUse()) return false;
  return ::unlink(Name.c_str()) == 0;
}

bool RenameFile(const UnicodeString& OldName, const UnicodeString& NewName) {
  const std::string Old = UnicodeToUtf8(OldName);
  const std::string New = UnicodeToUtf8(NewName);
  struct stat Info;
  if (::lstat(Old.c_str(), &Info) != 0) return false;
  TExclusiveHold Hold(Old);
  if (Hold.InUse()) return false;
  // The flag makes the test for an existing target and the rename one step in the kernel, leaving
  // no gap for another process to create the target.
  if (::renameat2(AT_FDCWD, Old.c_str(), AT_FDCWD, New.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two errors lead to the fallback; anything else, such as EEXIST for a taken name, is a
  // final refusal.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace flag: check first (a small window remains there).
  if (::lstat(New.c_str(), &Info) == 0) return false;
  return ::rename(Old.c_str(), New.c_str()) == 0;
}

bool LinkFile(const UnicodeString& ExistingFileName, const UnicodeString& NewFileName) {
  return ::link(UnicodeToUtf8(ExistingFileName).c_str(), UnicodeToUtf8(NewFileName).c_str()) == 0;
}

bool FileHeldExclusively(const UnicodeString& FileName) {
  TFd Fd(::open(UnicodeToUtf8(FileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  // A shared request conflicts with an exclusive lock but not with other shared ones, so ordinary
  // readers do not count. A lock gained by this probe goes away when Fd closes on return.
  return Fd.Get() >= 0 && ::flock(Fd.Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool CopyFile(const UnicodeString& ExistingFileName, const UnicodeString& NewFileName,
              bool FailIfExists) {
  const std::string Target = UnicodeToUtf8(NewFileName);
  // The shared lock taken below admits other shared holders of the source but fails against an
  // exclusive one. It lasts until Source is destroyed, after the copy is finished.
  TFd Source(::open(UnicodeToUtf8(ExistingFileName).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat SourceInfo;
  if (Source.Get() < 0 || ::fstat(Source.Get(), &SourceInfo) != 0 || !S_ISREG(SourceInfo.st_mode) ||
      ::flock(Source.Get(), LOCK_SH | LOCK_NB) != 0) {
    return false;
  }
  const mode_t Mode = SourceInfo.st_mode & 0777;
  // The target is opened without truncating; it is emptied only once it is known to be
  // another file than the source and to be free of other opens.
  bool Created = true;
  // With O_EXCL, success proves that this call made the file, which is what later permits removing
  // it after a failure.
  TFd Dest(::open(Target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode));
  if (Dest.Get() < 0) {
    if (errno != EEXIST || FailIfExists) return false;
    Created = false;
    Dest.Reset(::open(Target.c_str(), O_WRONLY | O_CLOEXEC));
    if (Dest.Get() < 0) return false;
  }
  struct stat TargetInfo;
  // These tests must come before the ftruncate below: if both names reach one file, emptying the
  // target would empty the source too.
  bool Ok = ::fstat(Dest.Get(), &TargetInfo) == 0 && !SameFile(SourceInfo, TargetInfo) &&
            ::flock(Dest.Get(), LOCK_EX | LOCK_NB) == 0;
  if (Ok) {
    Ok = ::ftruncate(Dest.Get(), 0) == 0 && CopyBytes(Source.Get(), Dest.Get()) &&
         CopyFileHookAllows(ExistingFileName, NewFileName);
    if (Ok) {
      // UTIME_OMIT leaves the access time alone; only the modification time is carried over,
      // including its nanoseconds.
      const struct timespec Times[2] = {{0, UTIME_OMIT}, SourceInfo.st_mtim};
      ::futimens(Dest.Get(), Times);  // the date is a courtesy; the bytes are the copy
    }
    // Close stands on the left so that it runs even when Ok is already false; an error first
    // reported at closing turns the copy into a failure.
    Ok = Dest.Close() && Ok;
  }
  // A target that existed before the call is not removed.
  if (!Ok && Created) ::unlink(Target.c_str());
  return Ok;
}

bool ForceDirectories(const UnicodeString& Directory) {
  std::string Unused;
  return ForceDirectories(Directory, Unused);
}

bool ForceDirectories(const UnicodeString& Directory, std::string& Why) {
  // Trailing delimiters are dropped, but a lone "/" is kept so that the root is still a name.
  UnicodeString Dir = Directory;
  while (Dir.size() > 1 && Dir.back() == PathDelim) Dir.pop_back();
  if (Dir.empty()) {
    Why = "no folder named";
    return false;
  }
  if (DirectoryExists(Dir)) return true;
  const UnicodeString Parent = ExtractFileDir(Dir);
  // Parents are made first: for "/a/b/c" with only "/a" present, the recursion stops at "/a", then
  // makes "/a/b" and "/a/b/c". An empty parent (a plain relative name) or one equal to Dir (the
  // root) ends the climb.
  if (!Parent.empty() && Parent != Dir && !ForceDirectories(Parent, Why)) return false;
  // The error is saved straight after this call because the DirectoryExists check that follows may
  // overwrite errno.
  const int Made = ::mkdir(UnicodeToUtf8(Dir).c_str(), 0777);
  // A file of that name: the folder is not there, and what stands there is no folder.
  const int Error = errno == EEXIST ? ENOTDIR : errno;
  if (DirectoryExists(Dir)) return true;  // also when another process made it meanwhile
  Why = UnicodeToUtf8(Dir) + ": " +
        (Made == 0 ? std::string("made, then gone") : SystemErrorText(Error));
  return false;
}

UnicodeString ExpandFileName(const UnicodeString& FileName) {
  if (FileName.empty()) return UnicodeString();
  UnicodeString Path = FileName;
  if (Path.front() != PathDelim) {
    std::error_code Error;
    // The error_code overload reports a failure through Error instead of throwing.
    const std::string Current = std::filesystem::current_path(Error).string();
    Path = Utf8ToUnicode(Current) + PathDelim + Path;
  }
  // Collects the steps that remain. "/a/./b//c/../d" splits into a, ".", b, an empty part, c, ".."
  // and d; c is taken off again, which leaves "/a/b/d".
  std::vector<UnicodeString> Parts;
  std::size_t Start = 0;
  while (Start <= Path.size()) {
    std::size_t End = Path.find(PathDelim, Start);
    if (End == UnicodeString::npos) End = Path.size();
    const UnicodeString Part = Path.substr(Start, End - Start);
    if (Part == u"..") {
      // A ".." at the root has nothing to take off and is ignored, so "/../x/" becomes "/x/".
      if (!Parts.empty()) Parts.pop_back();
    } else if (!Part.empty() && Part != u".") {
      Parts.push_back(Part);
    }
    Start = End + 1;
  }
  UnicodeString Result;
  for (const UnicodeString& Part : Parts) Result += PathDelim + Part;
  if (Result.empty() || FileName.back() == PathDelim) Result += PathDelim;
  return Result;
}

UnicodeString ChangeFileExt(const UnicodeString& FileName, const UnicodeString& Extension) {
  // Searching for both characters at once shows whether a dot belongs to the last element: in
  // "/data.d/db" the last hit is the '/' at 7, so there is no extension and the new one is
  // appended.
  const std::size_t Dot = FileName.find_last_of(u"./");
  if (Dot == UnicodeString::npos || FileName[Dot] != u'.') return FileName + Extension;
  return FileName.substr(0, Dot) + Extension;
}

UnicodeString ExtractFileExt(const UnicodeString& FileName) {
  const std::size_t Dot = FileName.find_last_of(u"./");
  if (Dot == UnicodeString::npos || FileName[Dot] != u'.') return UnicodeString();
  return FileName.substr(Dot);
}

UnicodeString ExtractFileName(const UnicodeString& FileName) {
  const std::size_t Delim = LastDelimiter(FileName);
  return Delim == UnicodeString::npos ? FileName : FileName.substr(Delim + 1);
}

UnicodeString ExtractFilePath(const UnicodeString& FileName) {
  const std::size_t Delim = LastDelimiter(FileName);
  return Delim == UnicodeString::npos ? UnicodeString() : FileName.substr(0, Delim + 1);
}

UnicodeString ExtractFileDir(const UnicodeString& FileName) {
  const std::size_t Delim = LastDelimiter(FileName);
  if (Delim == UnicodeString::npos) return UnicodeString();
  // The delimiter goes unless it is the root's or one of a doubled pair.
  if (Delim > 0 && FileName[Delim - 1] != PathDelim) return FileName.substr(0, Delim);
  // Keeps the delimiter for "/db", which gives "/", and for "a//b", which gives "a//".
  return FileName.substr(0, Delim + 1);
}

UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& S) {
  if (!S.empty() && S.back() == PathDelim) return S;
  return S + PathDelim;
}

std::int64_t FileAge(const UnicodeString& FileName) {
  struct stat Info;
  CountSystemCall(TSystemCall::Stat);
  if (::stat(UnicodeToUtf8(FileName).c_str(), &Info) != 0) return -1;
  return Info.st_mtim.tv_sec;
}

bool FileSetDate(const UnicodeString& FileName, std::int64_t Age) {
  // The access time is left as it is, and the modification time is set to a whole second.
  const struct timespec Times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(Age), 0}};
  return ::utimensat(AT_FDCWD, UnicodeToUtf8(FileName).c_str(), Times, 0) == 0;
}

std::vector<TFileEntry> FindFiles(const UnicodeString& Mask, bool IncludeDirectories) {
  std::vector<TFileEntry> Result;
  UnicodeString Pattern = ExtractFileName(Mask);
  // Taken literally, "*.*" would miss names without a dot.
  if (Pattern == u"*.*") Pattern = u"*";
  const UnicodeString Folder = ExtractFilePath(Mask);
  const std::string FolderName = Folder.empty() ? std::string("./") : UnicodeToUtf8(Folder);
  DIR* Dir = ::opendir(FolderName.c_str());
  if (Dir == nullptr) return Result;
  while (const struct dirent* Entry = ::readdir(Dir)) {
    const std::string Name = Entry->d_name;
    if (Name == "." || Name == "..") continue;
    const UnicodeString WideName = Utf8ToUnicode(Name);
    if (!MatchesMask(WideName, Pattern)) continue;
    struct stat Info;
    // An entry that vanished since it was read, or a link whose target is missing, is left out.
    if (::stat((FolderName + Name).c_str(), &Info) != 0) continue;
    if (S_ISDIR(Info.st_mode) && !IncludeDirectories) continue;
    Result.push_back({WideName, static_cast<std::int64_t>(Info.st_size),
                      static_cast<std::int64_t>(Info.st_mtim.tv_sec), S_ISDIR(Info.st_mode)});
  }
  ::closedir(Dir);
  // readdir promises no order; FindExistingFileName depends on this sort to pick the same match
  // every time.
  std::sort(Result.begin(), Result.end(),
            [](const TFileEntry& A, const TFileEntry& B) { return A.Name < B.Name; });
  return Result;
}

}  // namespace Platform
