// The maintenance program: one main window over a database's files. It reads no arguments;
// the folder its open dialog starts in is a setting ("StowbenchFiles/DbaseDir").

#include <QApplication>
#include <memory>

#include "Stowbench/Window/TFormStowbench.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/QtServices.h"

int main(int argc, char** argv) {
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
