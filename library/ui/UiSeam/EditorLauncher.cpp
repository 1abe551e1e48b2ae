/*
 * Asks for an editor first, so that without one the answer is False and no start is attempted.
 */
#include "UiSeam/EditorLauncher.h"

#include "KVProcCl/ShowFileInNotepad.h"

namespace UiSeam {

bool SystemEditorLauncher::ShowFile(const UnicodeString& FileName) {
  return KVProcCl::EditorAvailable() && KVProcCl::ShowFileInNotepad(FileName);
}

}  // namespace UiSeam
