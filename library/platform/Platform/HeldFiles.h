#pragma once
// Moving and deleting a file that the caller itself holds open exclusively.
//
// RenameFile and DeleteFile (FileServices.h) refuse a file that any open holds, the caller's
// own open included: that refusal is the database's "in use" guard. A routine that first takes
// the file to itself (an exclusive TFileStream, so that no other process can open it
// meanwhile) and then moves or removes it needs the same operations without that check; these
// are they. Use them only on a file the caller holds exclusively: never as a way round the
// guard. Never throws; thread-safe.

#include "Platform/PlatformText.h"

namespace Platform {

// Moves OldName to NewName without replacing an existing NewName. False when NewName exists
// (then TargetExisted is set) or the system refuses; the file stays where it was.
bool RenameHeldFileNoReplace(const UnicodeString& OldName, const UnicodeString& NewName,
                             bool& TargetExisted);
// Removes a file's name; open handles keep the file until they close. False when the system
// refuses.
bool DeleteHeldFile(const UnicodeString& FileName);
// Puts Replacement, a file the caller wrote and holds exclusively, in place of Target, which
// the caller holds exclusively too, in one step: from then on the name Target stands for the
// new file, whole. Where the file system can swap two names in one step, Replacement's name
// then stands for Target's old file (kept, so that it can be written over next time rather
// than freed and made anew); elsewhere it is gone, and the old file lives on only in the opens
// that still have it. A process waiting for Target's name opens the new file once it is free
// (TFileStream checks the file its name stands for after a wait). A step of the kill point
// (KillPoint.h) just before. False, both files as they were, when the system refuses.
bool ReplaceHeldFile(const UnicodeString& Replacement, const UnicodeString& Target);

}  // namespace Platform
