// The maintenance program: one main window over a database's files. It reads no arguments but
// --help (and Qt's own); the folder its open dialog starts in is a setting
// ("StowbenchFiles/DbaseDir").

#include <QApplication>
#include <memory>

#include "ProgramOptions/ProgramOptions.h"
#include "Stowbench/Window/TFormStowbench.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/QtServices.h"

int main(int argc, char** argv) {
  CLI::App App{
      "The maintenance program: one window over a database's files. The folder its open dialog "
      "starts in is a setting (\"StowbenchFiles/DbaseDir\"); it reads no arguments of its "
      "own.",
      "stowbench"};
  // Qt's own options (-platform, -style, ...) reach the application.
  App.allow_extras();
  if (auto Code = ProgramOptions::Parse(App, argc, argv, 2)) return *Code;
  QApplication Application(argc, argv);
  UiWidgets::InstallQtUi();
  int Result = 0;
  {
    StowbenchWindow::TFormStowbench FormStowbench;
    FormStowbench.show();
    Result = Application.exec();
  }
  // The Qt services go while the application still stands: the settings reach their file here.
  UiSeam::ReplaceUi(std::make_unique<UiSeam::UiServices>());
  return Result;
}
