/*
 * Creates or empties the file, writes the bytes in a loop, and removes the file if a write or the
 * close fails.
 */
#include "Platform/WriteWholeFile.h"

#include <string>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

bool WriteWholeFile(const UnicodeString& FileName, const void* Data, std::int64_t Count,
                    bool FailIfExists) {
  if (Count < 0 || (Count > 0 && Data == nullptr)) return false;
  const std::string Name = UnicodeToUtf8(FileName);
  const int Flags = O_WRONLY | O_CREAT | O_CLOEXEC | (FailIfExists ? O_EXCL : O_TRUNC);
  const int Fd = ::open(Name.c_str(), Flags, 0644);
  if (Fd < 0) return false;
  const auto* Bytes = static_cast<const char*>(Data);
  std::int64_t Left = Count;
  bool Ok = true;
  while (Left > 0) {
    // A write may take fewer bytes than asked: if 4 of 10 go out, the next round offers the
    // remaining 6.
    const ssize_t N = ::write(Fd, Bytes, static_cast<std::size_t>(Left));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      Ok = false;
      break;
    }
    Bytes += N;
    Left -= N;
  }
  // close can report a write error that was delayed, so success is known only afterwards.
  if (::close(Fd) != 0) Ok = false;
  if (!Ok) ::unlink(Name.c_str());
  return Ok;
}

}  // namespace Platform
