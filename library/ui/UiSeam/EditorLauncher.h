#pragma once
// EditorLauncher: opens a text file (a database log, a saved report) in the user's text
// editor, without waiting for the editor to end.
//
// FunctionEditorLauncher hands the file to a function the application supplies (the process
// helpers' editor start); without one it opens nothing and answers False.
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
