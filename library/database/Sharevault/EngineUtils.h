#pragma once
// Plain routines the engine and the remote units share: a whole stream as a byte string and
// back, a cut out of a buffer, bytes rendered readably for logs, folder and file names joined
// and resolved, a file's date set, and the texts of a system error and of the program's
// version. They hold no state. Only StreamAsString raises; the others answer empty texts or
// False.

#include <cstdint>
#include <string>
#include <string_view>

#include "Bytewell/AnsiString.h"
#include "Platform/DateTime.h"
#include "Platform/TStream.h"

namespace Sharevault {

using Bytewell::AnsiString;

// "ddd dd-mm-yyyy hh:nn:ss", with English day names whatever the locale: the stamp in the
// header of the database log and of the forms change log.
AnsiString LogHeaderStamp(Platform::TDateTime When);

// The largest stream StreamAsString copies: larger files travel in blocks.
inline constexpr std::int64_t StreamAsStringLimit = 30000050;

// The whole stream from its start; empty for nullptr. A stream longer than the limit raises
// Platform::Exception "StreamAsString 30 Meg Limit".
AnsiString StreamAsString(Platform::TStream* Stream);
// Writes Text into Stream from its start; nothing for nullptr or an empty Text.
void StringAsStrm(const AnsiString& Text, Platform::TStream* Stream);
// The bytes Buffer[Start ..] up to Count of them and never past Buffer[HighIndex].
AnsiString StringFromBuffer(const void* Buffer, int HighIndex, int Start, int Count);
// At most the first 1000 bytes, printable ones as they are, others as "[hh]" (control
// characters also as "(^X)"), bytes above 127 between "<" and ">" as their low 7 bits.
AnsiString BytesToTextString(const AnsiString& Bytes);
AnsiString BytesToTextString(const void* Buffer, int HighIndex);
// Text from a client or peer made fit for one log line: bytes below 32 and 127 as "[hh]" (a
// line end in it would forge a line of its own), the others as they are; at most MaxBytes bytes
// come out, and never a cut "[hh]".
std::string LogSafeText(std::string_view Text, std::size_t MaxBytes = std::string::npos);
// The C string at Cursor, at most Length bytes of it (a negative Length: all of it); empty for
// nullptr.
AnsiString CopyNullStrToPascal(const char* Cursor, int Length);
// Folder and Name joined by one separator ("\" unless the texts use "/").
AnsiString ConcatToFullFileName(const AnsiString& Folder, const AnsiString& Name);
// Path resolved against Base when it starts with "./", ".\", "../" or "..\"; otherwise Path.
AnsiString RelativePathBuild(const AnsiString& Base, const AnsiString& Path);
// Sets the file's modification date; False when the file does not exist or the system refuses.
bool ChangeFileDate(const AnsiString& FileName, Platform::TDateTime Date);
// Zeroes Length bytes of Buffer when Length is at most 1000; a longer Length changes nothing.
void ZeroFO(void* Buffer, int Length);
// The system's text for an error code (0: the calling thread's last error).
AnsiString WindowsErrorString(int Code);
// " Software ::<" + program path + "> File Version::" + the build's version.
AnsiString GetFileVersion();

}  // namespace Sharevault
