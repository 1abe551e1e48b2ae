#pragma once
// UiServices: the services a window needs from the desktop (messages, file dialogs, stored
// settings, the wait cursor, the event pump, the clipboard, the text editor), gathered in one
// process-wide record so that window logic reaches them all the same way and a test can
// replace them all at once.
//
// Ui() gives the current record, made of the headless stand-ins on first use; a program with
// windows installs the Qt adapters at start-up (UiWidgets), a test installs fresh stand-ins
// with InstallHeadlessUi() and keeps the returned observers to script and inspect them.
//
// runGuarded is the wall between our code and the event loop: every slot, timer and event
// handler runs its body through it, and an exception becomes the message the application
// shows (ShowException) instead of crossing the event loop, which Qt does not survive.
//
// The record owns its services. GUI thread only.

#include <exception>
#include <functional>
#include <memory>

#include "Platform/PlatformText.h"
#include "UiSeam/BusyCursor.h"
#include "UiSeam/Clipboard.h"
#include "UiSeam/EditorLauncher.h"
#include "UiSeam/EventPump.h"
#include "UiSeam/FileDialogs.h"
#include "UiSeam/MessageBox.h"
#include "UiSeam/Settings.h"

namespace UiSeam {

using Platform::UnicodeString;

struct UiServices {
  std::unique_ptr<MessageBox> Messages;
  std::unique_ptr<FileDialogs> Files;
  std::unique_ptr<Settings> Store;
  std::unique_ptr<BusyCursor> Cursor;
  std::unique_ptr<EventPump> Pump;
  std::unique_ptr<Clipboard> Clip;
  std::unique_ptr<EditorLauncher> Editor;
  // The caption of the messages the application shows for exceptions.
  UnicodeString ApplicationTitle = u"Stowbench";
};

// The current services.
UiServices& Ui();
// Makes Services current and hands back the record it replaces.
std::unique_ptr<UiServices> ReplaceUi(std::unique_ptr<UiServices> Services);

// Observers of the headless stand-ins installed by InstallHeadlessUi; the current record owns
// them until it is replaced.
struct THeadlessUi {
  ScriptedMessageBox* Messages;
  ScriptedFileDialogs* Files;
  MemorySettings* Store;
  CountingBusyCursor* Cursor;
  CountingEventPump* Pump;
  MemoryClipboard* Clip;
  RecordingEditorLauncher* Editor;
};
THeadlessUi InstallHeadlessUi();

// What the application shows for an exception that reached it: the exception's message in an
// error box with an OK button, under the application's title.
void ShowException(const std::exception& E);
// The text ShowException shows for the exception being handled (call inside a catch).
UnicodeString CurrentExceptionText();

// Runs Action; an exception it raises is shown with ShowException and goes no further.
// True when Action ended normally. Never throws.
bool runGuarded(const std::function<void()>& Action) noexcept;

}  // namespace UiSeam
