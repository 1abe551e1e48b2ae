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

}  // namespace Platform
