/*
 * Serves open and save dialogs from one shared queue, so answers must be scripted in the order the
 * dialogs appear, whichever kind they are.
 */
#include "UiSeam/FileDialogs.h"

namespace UiSeam {

bool ScriptedFileDialogs::OpenFile(const TFileDialogRequest& Request, UnicodeString& Chosen) {
  return Next(Request, Chosen);
}

bool ScriptedFileDialogs::SaveFile(const TFileDialogRequest& Request, UnicodeString& Chosen) {
  return Next(Request, Chosen);
}

bool ScriptedFileDialogs::Next(const TFileDialogRequest& Request, UnicodeString& Chosen) {
  FRequests.push_back(Request);
  if (FScript.empty()) return false;
  std::optional<UnicodeString> Answer = std::move(FScript.front());
  FScript.pop_front();
  // A scripted cancel uses up its queue entry but leaves Chosen untouched.
  if (!Answer) return false;
  Chosen = *Answer;
  return true;
}

}  // namespace UiSeam
