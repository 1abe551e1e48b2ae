#pragma once
// FileDialogs: asking the user for a file to open or a file name to save under.
// ScriptedFileDialogs is the headless stand-in: it answers from a script and records each
// request; unscripted, it answers as a user who cancels.
//
// Filters are written as "Description|pattern;pattern|Description|pattern", the form every
// caller in this system uses; the Qt adapter translates them.
// GUI thread only; the real dialogs block in a modal loop.

#include <deque>
#include <optional>
#include <vector>

#include "Platform/PlatformText.h"

namespace UiSeam {

using Platform::UnicodeString;

struct TFileDialogRequest {
  UnicodeString Caption;
  UnicodeString InitialDir;
  UnicodeString FileName;  // the name proposed in the dialog
  UnicodeString Filter;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // True with the chosen file's full name in Chosen; False (Chosen untouched) when cancelled.
  virtual bool OpenFile(const TFileDialogRequest& Request, UnicodeString& Chosen) = 0;
  virtual bool SaveFile(const TFileDialogRequest& Request, UnicodeString& Chosen) = 0;
};

class ScriptedFileDialogs : public FileDialogs {
 public:
  // Queues the next answer: a file name, or std::nullopt for a cancelled dialog.
  void Answer(std::optional<UnicodeString> FileName) { FScript.push_back(std::move(FileName)); }
  bool OpenFile(const TFileDialogRequest& Request, UnicodeString& Chosen) override;
  bool SaveFile(const TFileDialogRequest& Request, UnicodeString& Chosen) override;
  const std::vector<TFileDialogRequest>& Requests() const { return FRequests; }

 private:
  bool Next(const TFileDialogRequest& Request, UnicodeString& Chosen);

  std::deque<std::optional<UnicodeString>> FScript;
  std::vector<TFileDialogRequest> FRequests;
};

}  // namespace UiSeam
