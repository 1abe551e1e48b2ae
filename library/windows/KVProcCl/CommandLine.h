#pragma once
// Command lines as one text, split into a program's arguments by the quoting rules of the
// Windows C run-time, and built back from arguments by the same rules. Programs are started
// from the arguments; no shell ever reads a command line, so blanks, quotes, '$', '*' and the
// like in an argument reach the program as they are.
//
// Splitting (blanks are space and tab):
//   the program name (first word)  runs to the first blank outside quotes; every '"' opens or
//                                  closes a quoted part and is dropped; '\' is an ordinary
//                                  character: "C:\Program Files\x.exe" is one word.
//   every further argument         runs to the next blank outside quotes. 2n backslashes
//                                  before a '"' give n backslashes, and the '"' opens or closes
//                                  a quoted part; 2n+1 backslashes before a '"' give n
//                                  backslashes and a literal '"'; backslashes before anything
//                                  else are literal. Inside a quoted part "" gives one '"' and
//                                  the part goes on. "" alone is an empty argument.
//   a b "c d" e\"f "g""h" ""       gives  a | b | c d | e"f | g"h | (empty)
// Pure functions: any thread; nothing here throws (but std::bad_alloc).

#include <vector>

#include "Platform/PlatformText.h"

namespace KVProcCl {

using Platform::UnicodeString;

// The arguments of a command line, program name first; none for a blank line.
std::vector<UnicodeString> SplitCommandLine(const UnicodeString& CommandLine);

// The command line that SplitCommandLine turns back into exactly these arguments: each joined
// with one blank, quoted only when it is empty or holds a blank or a '"'. (A program name that
// itself holds a '"' cannot be written, as on Windows; its quotes are dropped.)
UnicodeString QuoteCommandLine(const std::vector<UnicodeString>& Arguments);

}  // namespace KVProcCl
