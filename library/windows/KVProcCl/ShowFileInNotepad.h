#pragma once
// Opening a text file (a database log, say) in the user's editor, without waiting for it.
// Throws what CreateProcessAndWait throws when the editor cannot be started. Any thread.

#include "Platform/PlatformText.h"

namespace KVProcCl {

using Platform::UnicodeString;

// The editor is the program named by $VISUAL, else by $EDITOR, else "xdg-open" (the desktop's
// handler for the file). It is started with exactly two arguments, the editor and FileName,
// through no shell (a variable naming a program with options of its own is not split), and
// not waited for. False, and nothing started, when FileName does not exist. Otherwise True
// when the editor's exit code is not 0: an editor still running counts as started (its code
// is then StillActiveExitCode); one that has already ended with 0 gives False.
bool ShowFileInNotepad(const UnicodeString& FileName);

// True when ShowFileInNotepad has an editor to try: $VISUAL or $EDITOR names one, or a desktop
// session runs ($DISPLAY or $WAYLAND_DISPLAY set) for xdg-open to hand the file to.
bool EditorAvailable();

}  // namespace KVProcCl
