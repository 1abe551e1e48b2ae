#pragma once
// The running program's file name and version. The running program is the one
// Platform::ProgramPath names (its own executable, unless a test puts another path in force).
// Programs here carry no version resource; the one value they answer, "FileVersion", is the
// version of the project they were built from.
// Empty texts, never exceptions, for what is not known. Any thread.

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace KVProcCl {

using Bytewell::AnsiString;
using Platform::UnicodeString;

// The running program's file name without its folder, as the executable's link names it (links
// resolved; bytes as the file system holds them); empty when the system does not tell.
AnsiString ProgramFileName();

// The version value ValueName of the file FileName (expanded to a full path), or of the
// running program when FileName is empty. Only the running program has one, and only the
// value "FileVersion" (in any case of letters): the project's version, e.g. "1.0.0". Any
// other file or value gives an empty text.
AnsiString FileVersionValue(const UnicodeString& ValueName, const UnicodeString& FileName = u"");

// FileVersionValue of the running program.
AnsiString ProgramVersionValue(const UnicodeString& ValueName);

}  // namespace KVProcCl
