#pragma once
// File names and paths held as text: joining a folder and a name, folding "." and ".." steps,
// resolving a relative name against a base folder, cleaning a name of characters that do not
// belong in file names, and the last element of a path or web address.
//
// Both separators are understood, the backslash and the slash; where a routine has to choose,
// it takes the backslash unless the text shows only slashes. The routines work on text alone
// and never touch the file system, except that FileRelativePathBuild has the platform make its
// base folder absolute (Platform::ExpandFileName, against the process's current folder).
//
// Relative paths stay relative: joining never turns a relative folder and name into a path at
// the file-system root. A ".." that climbs above the start of a relative path is left in the
// joined path unfolded, where the system resolves it when the path is used. Only a direct call
// of FoldUpDirectory, whose caller asks for the fold itself, puts such a path at the root.
// Stateless; any thread; nothing raises.

#include "Textloom/PWideChar.h"

namespace Textloom {

// Folder and Name joined with one separator between them, then one "." or ".." step folded
// (FoldUpDirectory) when the joined path holds one; a fold that would put a relative path at
// the root is not made. Name is returned unchanged when Folder is empty or Name holds a drive
// (":\") or a network path ("\\"); an empty Name gives Folder. With a slash as the separator
// every backslash of Name becomes a slash: "home/me" and "a\b.txt" give "home/me/a/b.txt".
UnicodeString ConcatToFullFileName(const UnicodeString& Folder, const UnicodeString& Name);

// Folds the first step of Path: for Separator + ".." + Separator the folder before it is taken
// off and the rest joined on (which folds the further ".." steps); otherwise the first
// Separator + "." + Separator becomes one separator ("x/./y/./z" gives "x/y/./z"). A ".." with
// no folder before it to take off leaves the separator and the rest: "a/../b" gives "/b".
UnicodeString FoldUpDirectory(const UnicodeString& Path, WideChar Separator);

// Name resolved against BaseFolder. A name that does not start with ".\", "..\", "./" or "../"
// (or has them at its second character) is joined to BaseFolder as it stands. A relative name
// is resolved against BaseFolder made absolute: each leading "../" (or "..\") takes one folder
// off the base, which stops at the root, and a leading "./" goes.
// "/data/sub/" and "../f.txt" give "/data/f.txt"; "/" and "../f.txt" give "/f.txt".
UnicodeString FileRelativePathBuild(const UnicodeString& BaseFolder, const UnicodeString& Name);

// Name with every character other than - . 0-9 A-Z _ a-z replaced by Replacement; the length
// stays. "my file:1.txt" with '_' gives "my_file_1.txt".
UnicodeString FileNameFriendly(const UnicodeString& Name, WideChar Replacement);

// The text after the last of \ : / ? = (all of it when none occurs; empty when it ends with
// one): "dir/page?id=7" gives "7".
UnicodeString ExtractFileNameWeb(const UnicodeString& Text);

}  // namespace Textloom
