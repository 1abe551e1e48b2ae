#pragma once
// The small operating-system services of the library, all in one include:
//
//   CreateProcessAndWait.h  run a program from its arguments or a command line (never through
//                           a shell) and wait for it, with standard input and output
//                           redirected to files or descriptors; exit codes, 259 = still running
//   CommandLine.h           command lines split into arguments and built back, Windows rules
//   RedirectFiles.h         the redirection files, and the free name for an output in use
//   ShowFileInNotepad.h     open a text file in the user's editor ($VISUAL, $EDITOR, xdg-open)
//   SpecialFolders.h        the user's application-data and documents folders
//   ProgramVersion.h        the running program's file name and version
//   TTemporyFile.h          a temporary file that lives as long as its object
//   ErrorCodeText.h         the text for a system or internet error code
//   TimeHelpers.h           the first day of a month; pausing the thread
//
// The routines keep no state between calls. A program started without waiting for its end
// keeps running on its own and is reaped in the background when it ends.

#include "KVProcCl/CommandLine.h"
#include "KVProcCl/CreateProcessAndWait.h"
#include "KVProcCl/ErrorCodeText.h"
#include "KVProcCl/ProgramVersion.h"
#include "KVProcCl/RedirectFiles.h"
#include "KVProcCl/ShowFileInNotepad.h"
#include "KVProcCl/SpecialFolders.h"
#include "KVProcCl/TTemporyFile.h"
#include "KVProcCl/TimeHelpers.h"
