#pragma once
// ShortenFileName: a long path shortened for display by taking folder names out of its middle
// and showing a marker of four or five full stops where they went:
//   "/Program Files/Some Vendor/Some App/Sub/file.txt" with 28 gives "/Program Files/..../file.txt"
// Pure function: any thread; never raises. The result is for showing only; it names no file.

#include "Textloom/PWideChar.h"

namespace Textloom {

// Path itself when it is not longer than MaxLength. Otherwise the folders nearest the middle
// are shortened or dropped first, then the folder before the file name, then the first folder
// or the file name, until the path fits (the marker counted in); a network path's leading "\\"
// stays whole. When the folders have nothing left to give, the first folder and the file name
// share what is left: the file name gives up characters from its start (at least one, the
// marker's separator standing in for it). When it cannot be made short enough that way, Path
// is returned unchanged; a maximum too small for the marker itself gives the marker alone.
// The separator is the backslash, or the slash for a path without backslashes.
UnicodeString ShortenFileName(const UnicodeString& Path, int MaxLength);

}  // namespace Textloom
