#pragma once
// EditorLauncher: opens a text file (a database log, a saved report) in the user's text
// editor, without waiting for the editor to end.
//
// SystemEditorLauncher starts the user's editor ($VISUAL, else $EDITOR, else the desktop's
// handler) on the file, through no shell. A caller that gets False (or an error) shows the
// file itself. FunctionEditorLauncher hands the file to a function
// the caller supplies instead; without one it opens nothing and answers False.
// RecordingEditorLauncher is the headless stand-in: it records the files and answers as told.
// GUI thread only.

#include <functional>
#include <vector>

#include "Platform/PlatformText.h"

namespace UiSeam {

using Platform::UnicodeString;

class EditorLauncher {
 public:
  virtual ~EditorLauncher() = default;
  // True when the editor was started on FileName.
  virtual bool ShowFile(const UnicodeString& FileName) = 0;
};

class SystemEditorLauncher : public EditorLauncher {
 public:
  // False, and nothing started, when the file does not exist, or when no editor variable is
  // set and no desktop session runs (nothing could show the file). Raises what the process
  // start raises when the editor cannot be started.
  bool ShowFile(const UnicodeString& FileName) override;
};

using TShowFileFunction = std::function<bool(const UnicodeString& FileName)>;

class FunctionEditorLauncher : public EditorLauncher {
 public:
  explicit FunctionEditorLauncher(TShowFileFunction Show) : FShow(std::move(Show)) {}
  bool ShowFile(const UnicodeString& FileName) override { return FShow ? FShow(FileName) : false; }

 private:
  TShowFileFunction FShow;
};

class RecordingEditorLauncher : public EditorLauncher {
 public:
  void SetAnswer(bool Answer) { FAnswer = Answer; }
  bool ShowFile(const UnicodeString& FileName) override {
    FFiles.push_back(FileName);
    return FAnswer;
  }
  const std::vector<UnicodeString>& Files() const { return FFiles; }

 private:
  bool FAnswer = true;
  std::vector<UnicodeString> FFiles;
};

}  // namespace UiSeam
