// A program for tests that start processes: it does one small thing its first argument names,
// so a test can watch exit codes, redirection, arguments and inherited descriptors from the
// outside. Plain POSIX; it links nothing of ours.
//
//   exit N     ends with exit code N
//   streams    copies standard input to standard output, then writes "to stderr\n" to
//              standard error, and ends with 0
//   args       writes every argument after "args" to standard output, each followed by a
//              zero byte, and ends with 0
//   fds        writes the numbers of its open descriptors, ascending, separated by blanks
//   hold       waits until it is killed
//
// Started as an editor (the environment holds KV_TEST_CHILD_EDITOR=<file>), it writes all its
// arguments, each followed by a zero byte, into that file (a FIFO the test reads) and ends with
// exit code 1, whatever the arguments are.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool WriteAll(int Fd, const std::string& Bytes) {
  std::size_t Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N <= 0) return false;
    Done += static_cast<std::size_t>(N);
  }
  return true;
}

std::string ZeroTerminated(int Argc, char** Argv, int From) {
  std::string Result;
  for (int I = From; I < Argc; ++I) {
    Result += Argv[I];
    Result += '\0';
  }
  return Result;
}

int ListDescriptors() {
  DIR* Folder = opendir("/proc/self/fd");
  if (Folder == nullptr) return 2;
  std::vector<int> Numbers;
  while (dirent* Entry = readdir(Folder)) {
    if (Entry->d_name[0] == '.') continue;
    const int Fd = std::atoi(Entry->d_name);
    if (Fd != dirfd(Folder)) Numbers.push_back(Fd);
  }
  closedir(Folder);
  std::sort(Numbers.begin(), Numbers.end());
  std::string Text;
  for (std::size_t I = 0; I < Numbers.size(); ++I) {
    if (I > 0) Text += ' ';
    Text += std::to_string(Numbers[I]);
  }
  return WriteAll(1, Text) ? 0 : 2;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (const char* EditorLog = std::getenv("KV_TEST_CHILD_EDITOR")) {
    const int Fd = open(EditorLog, O_WRONLY);
    if (Fd >= 0) {
      WriteAll(Fd, ZeroTerminated(Argc, Argv, 1));
      close(Fd);
    }
    return 1;
  }
  const std::string Mode = Argc > 1 ? Argv[1] : "";
  if (Mode == "exit" && Argc > 2) return std::atoi(Argv[2]);
  if (Mode == "streams") {
    char Buffer[4096];
    ssize_t N;
    while ((N = read(0, Buffer, sizeof Buffer)) > 0) {
      if (!WriteAll(1, std::string(Buffer, static_cast<std::size_t>(N)))) return 2;
    }
    return WriteAll(2, "to stderr\n") ? 0 : 2;
  }
  if (Mode == "args") return WriteAll(1, ZeroTerminated(Argc, Argv, 2)) ? 0 : 2;
  if (Mode == "fds") return ListDescriptors();
  if (Mode == "hold") {
    for (;;) pause();
  }
  return 99;
}
