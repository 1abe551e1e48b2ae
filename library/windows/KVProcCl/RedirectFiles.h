#pragma once
// The files a started program reads its standard input from and writes its standard output
// and error into (CreateProcessAndWait.h).
//
// An output file "in use" is one that another open holds, in this process or another: it
// cannot be opened exclusively (the share-mode locks of Platform::TFileStream). Rather than
// write into it, the output goes to the first free name that differs from it by one digit.
//
// Throws Platform::Exception from FreeRedirectFileName (see there), and the file stream's
// EFOpenError / EFCreateError when a file cannot be opened or created. Any thread.

#include <memory>

#include "Platform/PlatformText.h"
#include "Platform/TFileStream.h"

namespace KVProcCl {

using Platform::UnicodeString;

// Makes FileName a name to which a program's output may be written: while the file exists
// and is in use, the character just before the first "." of its name part (the folders are
// never touched) is replaced by the digit of the try, 1 to 9: "/logs/run.out" becomes
// "/logs/ru1.out", then "/logs/ru2.out"... Raises "Illegal File Name in
// CreateProcessAndWait::" + name when a change is needed and the name part has no room for it
// (its first "." is its first or second character, or it has none), and "Looping 9 times in
// CreateProcessAndWait::" + name when the ninth name is in use too. Answers True.
bool FreeRedirectFileName(UnicodeString& FileName);

// For input: the existing file opened for reading, shared with other readers; nullptr when it
// does not exist. For output: the file at the first free name (FreeRedirectFileName), created
// anew for writing, shared. The stream owns the descriptor (close-on-exec: only the started
// program's standard descriptors get a copy).
std::unique_ptr<Platform::TFileStream> OpenRedirectFile(const UnicodeString& FileName,
                                                        bool ForInput);

}  // namespace KVProcCl
