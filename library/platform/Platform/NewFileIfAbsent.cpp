/*
 * Builds the complete content under a temporary name and lets a non-replacing rename decide which
 * creator wins, counting most of its system calls on the way.
 */
#include "Platform/NewFileIfAbsent.h"

#include <atomic>
#include <cstdio>
#include <string>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/HeldFiles.h"
#include "Platform/SystemCallCounter.h"

namespace Platform {
namespace {

bool WriteAll(int Fd, std::string_view Bytes) {
  // A write may take only part of the bytes, so the view shrinks by N each round. An interrupted
  // call is repeated with the same rest, and a result of 0 ends the loop as a failure instead of
  // spinning.
  while (!Bytes.empty()) {
    CountSystemCall(TSystemCall::Write);
    const ssize_t N = ::write(Fd, Bytes.data(), Bytes.size());
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Bytes.remove_prefix(static_cast<std::size_t>(N));
  }
  return true;
}

void CloseFile(int Fd) {
  CountSystemCall(TSystemCall::Close);
  ::close(Fd);
}

// Temporary names beside the file, unique within this process.
std::atomic<unsigned> NextTemporary{0};

}  // namespace

TNewFileResult CreateFileIfAbsent(const UnicodeString& FileName, std::string_view Bytes) {
  const std::string Name = UnicodeToUtf8(FileName);
  struct stat Info;
  CountSystemCall(TSystemCall::Stat);
  // Only a shortcut that spares the temporary file: the name can still be taken after this check,
  // and the rename below settles that case.
  if (::stat(Name.c_str(), &Info) == 0) return TNewFileResult::Existed;
  char Suffix[64];
  std::snprintf(Suffix, sizeof Suffix, ".%ld-%u.new", static_cast<long>(::getpid()),
                NextTemporary.fetch_add(1));
  const std::string Temporary = Name + Suffix;
  CountSystemCall(TSystemCall::Open);
  const int Fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (Fd < 0) return TNewFileResult::Failed;
  const bool Written = WriteAll(Fd, Bytes);
  CloseFile(Fd);
  bool Existed = false;
  if (Written && RenameHeldFileNoReplace(Utf8ToUnicode(Temporary), Utf8ToUnicode(Name), Existed)) {
    return TNewFileResult::Created;
  }
  ::unlink(Temporary.c_str());
  // Existed is still false when the write failed, because the rename is then not tried.
  return Existed ? TNewFileResult::Existed : TNewFileResult::Failed;
}

}  // namespace Platform
