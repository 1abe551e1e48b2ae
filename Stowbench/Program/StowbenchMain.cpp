// The maintenance program: one main window over a database's files. It reads no arguments;
// the folder its open dialog starts in is a setting ("StowbenchFiles/DbaseDir").

#include <QApplication>

#include "Stowbench/Window/TFormStowbench.h"
#include "UiWidgets/QtServices.h"

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  UiWidgets::InstallQtUi();
  StowbenchWindow::TFormStowbench FormStowbench;
  FormStowbench.show();
  return Application.exec();
}
