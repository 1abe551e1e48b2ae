/*
 * Picks an editor from the environment and starts it on an existing file through
 * CreateProcessAndWait, without waiting for it to end.
 */
#include "KVProcCl/ShowFileInNotepad.h"

#include <cstdlib>

#include "KVProcCl/CreateProcessAndWait.h"
#include "Platform/FileServices.h"

namespace KVProcCl {
namespace {

// An empty value counts as unset, so VISUAL="" falls through to EDITOR.
bool VariableSet(const char* Variable) {
  const char* Value = std::getenv(Variable);
  return Value != nullptr && Value[0] != '\0';
}

UnicodeString EditorProgram() {
  for (const char* Variable : {"VISUAL", "EDITOR"}) {
    if (VariableSet(Variable)) return Platform::Utf8ToUnicode(std::getenv(Variable));
  }
  return u"xdg-open";
}

}  // namespace

bool EditorAvailable() {
  return VariableSet("VISUAL") || VariableSet("EDITOR") || VariableSet("DISPLAY") ||
         VariableSet("WAYLAND_DISPLAY");
}

bool ShowFileInNotepad(const UnicodeString& FileName) {
  if (!Platform::FileExists(FileName)) return false;
  TProcessStart Start;
  Start.WaitMilliseconds = 0;
  // The list form passes FileName as one argument, whatever spaces or quotes it holds.
  return CreateProcessAndWait({EditorProgram(), FileName}, Start) != 0;
}

}  // namespace KVProcCl
