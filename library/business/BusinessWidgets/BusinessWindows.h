#pragma once
// Start-up of the business layer's windows in a program with a user interface: timed messages
// open message windows, the form utilities work on the application's Qt forms (MainForm its
// main form), wait forms are real windows, preloaded edit dialogs fill in the event loop's idle
// turns, spelling shows its options dialog and keeps its configuration in a QSettings ini
// file, the city table and addresses are edited in their Qt dialogs. A program without windows
// calls none of this and gets the recording stand-ins. GUI thread only; once, after the
// QApplication is made and the UI seam's Qt services are installed (UiWidgets::InstallQtUi), whose
// event pump and exception handler the windows use.

class QWidget;

namespace BusinessWidgets {

void InstallBusinessWindows(QWidget* MainForm);

}  // namespace BusinessWidgets
