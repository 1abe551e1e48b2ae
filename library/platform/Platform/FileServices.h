#pragma once
// File services of the run-time layer: existence tests, delete, rename, copy, name parts,
// folders, file dates and listings. Names are UnicodeString, handed to the system as UTF-8;
// the path delimiter is '/'.
//
// A file in use cannot be deleted or renamed: both first take an exclusive flock on the file
// without waiting and fail while any other open of it (a TFileStream anywhere, in this process
// or another) exists. The database relies on this as its "in use" guard. A rename never
// replaces an existing target.
//
// None of these routines throws; failures are false / -1 / empty results. Thread-safe.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/PlatformText.h"

namespace Platform {

inline constexpr WideChar PathDelim = u'/';

// True for an existing file that is not a folder (links followed).
bool FileExists(const UnicodeString& FileName);
bool DirectoryExists(const UnicodeString& Directory);

// Deletes a file. False when it does not exist, is a folder, is open elsewhere, or the system
// refuses.
bool DeleteFile(const UnicodeString& FileName);
// Renames (moves, within one file system) a file or folder. False when NewName exists, when
// OldName is open elsewhere, or when the system refuses.
bool RenameFile(const UnicodeString& OldName, const UnicodeString& NewName);
// Copies a file's bytes, permissions and modification time. False, with the target left as it
// was, when the source is missing or not a plain file, when the target exists and FailIfExists
// is set, when both names denote one file, or when either file is held exclusively elsewhere
// (or the target is open elsewhere); false also when reading or writing fails part way, in
// which case a target this call created is removed again.
bool CopyFile(const UnicodeString& ExistingFileName, const UnicodeString& NewFileName,
              bool FailIfExists);
// Gives the file ExistingFileName a second name, NewFileName (a hard link: one file, two
// names, one set of share locks). False, nothing made, when NewFileName exists or the system
// refuses (another file system, or one without links).
bool LinkFile(const UnicodeString& ExistingFileName, const UnicodeString& NewFileName);
// Whether another open holds FileName to itself now (an exclusive share lock, TFileStream.h):
// a shared open of it would be refused. False for a file that is missing or cannot be opened.
bool FileHeldExclusively(const UnicodeString& FileName);
// Creates Directory and every missing folder above it; true when it exists afterwards.
bool ForceDirectories(const UnicodeString& Directory);
// The same; when it answers False, Why holds the first folder that could not be made and the
// system's reason ("/srv/db: Permission denied", ".../<300 letters>: File name too long").
bool ForceDirectories(const UnicodeString& Directory, std::string& Why);

// The full path of FileName: a relative name is taken from the current folder, and "." and
// ".." steps and doubled delimiters are folded. Links are not resolved. A trailing delimiter
// is kept.
UnicodeString ExpandFileName(const UnicodeString& FileName);
// FileName with its extension (from the last '.' after the last delimiter) replaced by
// Extension, which includes its dot; added when there is none.
UnicodeString ChangeFileExt(const UnicodeString& FileName, const UnicodeString& Extension);
// The extension including its dot; empty when the last element has no dot.
UnicodeString ExtractFileExt(const UnicodeString& FileName);
// The part after the last delimiter.
UnicodeString ExtractFileName(const UnicodeString& FileName);
// The part up to and including the last delimiter.
UnicodeString ExtractFilePath(const UnicodeString& FileName);
// The part before the last delimiter (the root stays "/").
UnicodeString ExtractFileDir(const UnicodeString& FileName);
UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& S);

// Last modification time as POSIX seconds; -1 when the file does not exist.
std::int64_t FileAge(const UnicodeString& FileName);
// Sets the modification time (POSIX seconds); false when the system refuses.
bool FileSetDate(const UnicodeString& FileName, std::int64_t Age);

struct TFileEntry {
  UnicodeString Name;  // the name alone, without the folder
  std::int64_t Size = 0;
  std::int64_t Age = 0;  // POSIX seconds
  bool IsDirectory = false;
};

// The entries of one folder whose names match the mask's last element ("*" any run of
// characters, "?" one character, case-sensitive; "*.*" means every name), sorted by name.
// Mask = "/data/*.log" lists /data. Folders are included only when asked for; "." and ".."
// never. An unreadable or missing folder gives an empty list.
std::vector<TFileEntry> FindFiles(const UnicodeString& Mask, bool IncludeDirectories = false);

}  // namespace Platform
