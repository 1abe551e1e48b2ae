/*
 * Looks up the current user's folders afresh on each call, trying the most specific source first.
 * The data and documents folders come from their own environment variable if it holds an absolute
 * path, and otherwise build on Home(), which goes from HOME to the account database. The documents
 * folder has one more step in between, a line in user-dirs.dirs. Paths stay UTF-8 inside, where an
 * empty string means "not known", and are converted on return.
 */
#include "Platform/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace Platform {
namespace {

// An unset variable and one set to "" both give "", so callers need a single test.
std::string Environment(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value != nullptr ? Value : "";
}

// Without its trailing delimiters; the root stays "/".
std::string WithoutTrailingDelimiter(std::string Path) {
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  return Path;
}

std::string Home() {
  std::string Result = Environment("HOME");
  if (!Result.empty()) return WithoutTrailingDelimiter(Result);
  // sysconf returns -1 when the system names no limit; 16384 bytes are used then.
  long Size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> Buffer(Size > 0 ? static_cast<std::size_t>(Size) : 16384);
  passwd Entry;
  passwd* Found = nullptr;
  if (::getpwuid_r(::getuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == 0 &&
      Found != nullptr && Found->pw_dir != nullptr) {
    // pw_dir points into Buffer, so the text is copied before Buffer goes away.
    Result = Found->pw_dir;
  }
  return Result.empty() ? Result : WithoutTrailingDelimiter(Result);
}

bool IsAbsolute(const std::string& Path) { return !Path.empty() && Path[0] == '/'; }

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file: a line XDG_DOCUMENTS_DIR="..."
// whose value is "$HOME/..." or an absolute path. Empty when there is no usable line.
std::string DocumentsFromUserDirs(const std::string& Home) {
  std::string ConfigHome = Environment("XDG_CONFIG_HOME");
  if (!IsAbsolute(ConfigHome)) {
    if (Home.empty()) return "";
    ConfigHome = Home + "/.config";
  }
  // If the file cannot be opened, the first getline fails and Result stays empty, which sends the
  // caller to its default.
  std::ifstream File(ConfigHome + "/user-dirs.dirs");
  const std::string Key = "XDG_DOCUMENTS_DIR=\"";
  std::string Line;
  std::string Result;
  while (std::getline(File, Line)) {
    if (Line.compare(0, Key.size(), Key) != 0) continue;
    const std::size_t End = Line.find('"', Key.size());
    if (End == std::string::npos) continue;
    std::string Value = Line.substr(Key.size(), End - Key.size());
    if (Value.compare(0, 6, "$HOME/") == 0 || Value == "$HOME") {
      if (Home.empty()) continue;
      // Dropping five characters removes "$HOME" and keeps the slash: with Home "/home/bob",
      // "$HOME/Dokumente" becomes "/home/bob/Dokumente".
      Value = Home + Value.substr(5);
    }
    // The last line counts, as when the file is read by the shell.
    if (IsAbsolute(Value)) Result = WithoutTrailingDelimiter(Value);
  }
  return Result;
}

}  // namespace

UnicodeString HomeFolder() { return Utf8ToUnicode(Home()); }

UnicodeString UserDataFolder() {
  const std::string DataHome = Environment("XDG_DATA_HOME");
  if (IsAbsolute(DataHome)) return Utf8ToUnicode(WithoutTrailingDelimiter(DataHome));
  const std::string UserHome = Home();
  return UserHome.empty() ? UnicodeString() : Utf8ToUnicode(UserHome + "/.local/share");
}

UnicodeString UserDocumentsFolder() {
  const std::string Direct = Environment("XDG_DOCUMENTS_DIR");
  if (IsAbsolute(Direct)) return Utf8ToUnicode(WithoutTrailingDelimiter(Direct));
  const std::string UserHome = Home();
  // UserHome may be empty here: an absolute XDG_CONFIG_HOME can still lead to a file that names an
  // absolute path.
  const std::string Listed = DocumentsFromUserDirs(UserHome);
  if (!Listed.empty()) return Utf8ToUnicode(Listed);
  return UserHome.empty() ? UnicodeString() : Utf8ToUnicode(UserHome + "/Documents");
}

}  // namespace Platform
