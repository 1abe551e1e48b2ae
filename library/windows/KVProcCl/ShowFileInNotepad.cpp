#include "KVProcCl/ShowFileInNotepad.h"

#include <cstdlib>

#include "KVProcCl/CreateProcessAndWait.h"
#include "Platform/FileServices.h"

namespace KVProcCl {
namespace {

UnicodeString EditorProgram() {
  for (const char* Variable : {"VISUAL", "EDITOR"}) {
    const char* Value = std::getenv(Variable);
    if (Value != nullptr && Value[0] != '\0') return Platform::Utf8ToUnicode(Value);
  }
  return u"xdg-open";
}

}  // namespace

bool ShowFileInNotepad(const UnicodeString& FileName) {
  if (!Platform::FileExists(FileName)) return false;
  TProcessStart Start;
  Start.WaitMilliseconds = 0;
  return CreateProcessAndWait({EditorProgram(), FileName}, Start) != 0;
}

}  // namespace KVProcCl
