// The maintenance program: one main window over a database's files. It reads no arguments but
// --help (and Qt's own); the folder its open dialog starts in is a setting
// ("StowbenchFiles/DbaseDir").

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ProgramOptions/ProgramOptions.h"
#include "Stowbench/Window/TFormStowbench.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/QtServices.h"

namespace {

// Qt's own options that the program passes on, and whether each takes a value.
struct TQtOption {
  const char* Name;
  bool TakesValue;
};
constexpr TQtOption QtOptions[] = {
    {"-platform", true},        {"-platformpluginpath", true},
    {"-platformtheme", true},   {"-plugin", true},
    {"-qwindowgeometry", true}, {"-qwindowtitle", true},
    {"-qwindowicon", true},     {"-display", true},
    {"-geometry", true},        {"-style", true},
    {"-stylesheet", true},      {"-session", true},
    {"-reverse", false},        {"-widgetcount", false},
    {"-nograb", false},         {"-dograb", false},
    {"-sync", false},
};

// What is wrong with the words that are not the program's own options; empty when each is one
// of Qt's options (with its value).
std::string CheckQtOptions(const std::vector<std::string>& Words) {
  for (std::size_t I = 0; I < Words.size(); ++I) {
    std::string Name = Words[I];
    // Qt takes its options with one dash or two.
    if (Name.rfind("--", 0) == 0) Name.erase(0, 1);
    const std::size_t Equals = Name.find('=');
    const bool ValueGiven = Equals != std::string::npos;
    if (ValueGiven) Name.erase(Equals);
    const TQtOption* Known = nullptr;
    for (const TQtOption& Option : QtOptions)
      if (Name == Option.Name) Known = &Option;
    if (Known == nullptr) {
      if (Words[I].size() > 1 && Words[I][0] == '-')
        return "unknown option " + Words[I].substr(0, Words[I].find('='));
      return "takes no arguments, not '" + Words[I] + "'";
    }
    if (Known->TakesValue && !ValueGiven && ++I == Words.size())
      return Words[I - 1] + " wants a value";
  }
  return std::string();
}

bool Asked(const std::vector<std::string>& Words, const std::string& Option) {
  for (const std::string& Word : Words)
    if (Word == Option || Word == "-" + Option || Word.rfind(Option + "=", 0) == 0 ||
        Word.rfind("-" + Option + "=", 0) == 0)
      return true;
  return false;
}

bool Set(const char* Variable) {
  const char* Value = std::getenv(Variable);
  return Value != nullptr && *Value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
  ProgramOptions::TCommandLine App{
      "The maintenance program: one window over a database's files. The folder its open dialog "
      "starts in is a setting (\"StowbenchFiles/DbaseDir\"); it reads no arguments of its "
      "own. It needs a display (DISPLAY or WAYLAND_DISPLAY); without one, Qt's -platform "
      "offscreen runs it unseen.",
      "stowbench"};
  // Qt's own options (-platform, -style, ...) reach the application.
  App.AllowExtras();
  if (auto Code = ProgramOptions::Parse(App, argc, argv, 2)) return *Code;
  const std::vector<std::string> Extras = App.Remaining();
  if (const std::string Wrong = CheckQtOptions(Extras); !Wrong.empty()) {
    std::fprintf(stderr, "stowbench: %s\nRun with --help for the usage.\n", Wrong.c_str());
    return 2;
  }
  if (!Asked(Extras, "-platform") && !Set("QT_QPA_PLATFORM") && !Set("DISPLAY") &&
      !Set("WAYLAND_DISPLAY")) {
    std::fprintf(stderr,
                 "stowbench: no display: neither DISPLAY nor WAYLAND_DISPLAY is set (run it on "
                 "a desktop, or give -platform offscreen)\n");
    return 1;
  }
  // A display that is set but cannot be had ends Qt with a fatal message: said in a line of its
  // own, and the program ends with 1 instead of aborting.
  qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Text) {
    std::fprintf(stderr, "stowbench: %s\n", Text.toLocal8Bit().constData());
    if (Type == QtFatalMsg) std::_Exit(1);
  });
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
