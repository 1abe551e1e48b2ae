#pragma once
// The spelling unit: the process's one live spell-check controller and its configuration file.
//
// The configuration file is the user's application data folder + "/AdictSpell/" +
// "%UserProfile%_Spell.cfg": the characters "%UserProfile%" are part of the name, not a
// placeholder. Beside it, under the same name, the learning dictionary (".adl") and the active
// custom dictionary (".adu").
//
// The controller this unit makes is owned by the unit and freed by KVSpellingShutDown(). The
// first use in a user profile (no configuration file yet) sets the defaults, runs the options
// dialog through the installed setup hook (none without windows) and keeps the result in the
// file; later uses, in this process or the next, read the file.
//
// GUI thread only. Nothing here throws.

#include "KVSpelling/TAddictSpell.h"
#include "Platform/PlatformText.h"

namespace KVSpelling {

using Platform::UnicodeString;

// The configuration file's full name; when no such file exists, its folder is made first
// (with any missing parent folders). A folder that cannot be made is not reported.
UnicodeString SpellConfigFileName();

// Puts the defaults into Controller (nothing for nullptr): no available main dictionaries; the
// dictionary folders are the configuration's folder and "%AppDir%"; "aussie.adm" first among
// the main dictionaries; the learning dictionary ".adl", learning on; the custom dictionary
// ".adu"; default options 1965, available options 2047; kept in the configuration file.
void SetSpellDefaults(TAddictSpell* Controller);

// False, making nothing, while a global live controller exists. Otherwise makes the unit's
// controller (the global live one from now on), sets the defaults, runs Setup and keeps the
// configuration: True.
bool CreateLiveController();

// The global live controller, made first when there is none: from the configuration file when
// it exists (no defaults, no dialog), else through CreateLiveController.
TAddictSpell* GetGlobalLiveController();

// The unit's shut-down: frees the unit's controller; when a global live controller still
// exists afterwards (one this unit did not make and nobody freed), the debug output receives
// "Spelling GetGlobalLiveController Created but not Destroyed".
void KVSpellingShutDown();

}  // namespace KVSpelling
