// stowbench_picture: a picture of the maintenance program's main window with a database open,
// for a machine without a display. The window runs on Qt's offscreen platform (unless another
// is asked for) with a screen of a common size, 1920 x 1080 unless --screen says otherwise, as
// it would first start there: at the size its first start gives it (two thirds of the
// screen), or at the size asked for; the database is opened through its "Open New Db" button.

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>
#include <string>

#include "Keepsake/TKVObjectFile.h"
#include "Platform/FileServices.h"
#include "ProgramOptions/ProgramOptions.h"
#include "Stowbench/Window/TFormStowbench.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/QtText.h"

int main(int argc, char** argv) {
  ProgramOptions::TCommandLine App{
      "Saves a picture of the maintenance program's main window with a database open.",
      "stowbench_picture"};
  std::string Database;
  std::string Picture;
  int Width = 0;
  int Height = 0;
  App.Add("DATABASE", Database, "the database's data file (.VDB)").Required().ExistingFile();
  App.Add("PICTURE", Picture, "the PNG file to write").Required();
  App.Add("--width", Width, "the window's width (default: its first start's)").Range(200, 10000);
  App.Add("--height", Height, "the window's height (default: its first start's)").Range(150, 10000);
  std::string Screen = "1920x1080";
  App.Add("--screen", Screen,
          "the size of the screen the window starts on, WIDTHxHEIGHT; its first start "
          "takes two thirds of it")
      .ShowDefault()
      .Check(
          [](const std::string& Text) {
            int W = 0, H = 0;
            char X = 0, Rest = 0;
            return std::sscanf(Text.c_str(), "%d%c%d%c", &W, &X, &H, &Rest) == 3 && X == 'x' &&
                           W >= 320 && H >= 200 && W <= 10000 && H <= 10000
                       ? std::string()
                       : "wants WIDTHxHEIGHT, from 320x200 to 10000x10000";
          },
          "WIDTHxHEIGHT");
  if (auto Code = ProgramOptions::Parse(App, argc, argv, 2)) return *Code;
  // The window lists whatever it finds in a damaged data file, but a file that is no object
  // file at all would give a picture of nothing.
  if (Keepsake::TKVObjectFile::ObjectFileFormat(Bytewell::AnsiString(Database.c_str())) < 0) {
    std::fprintf(stderr, "stowbench_picture: %s is not a database's data file\n", Database.c_str());
    return 1;
  }

  // The offscreen platform on a screen of the size asked for, described in a file of its own
  // for as long as the program runs.
  QTemporaryFile ScreenFile(QDir::tempPath() + QStringLiteral("/stowbench_picture-XXXXXX.json"));
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    const std::size_t X = Screen.find('x');
    const QJsonObject OneScreen{{"name", "Picture"},
                                {"x", 0},
                                {"y", 0},
                                {"width", std::stoi(Screen.substr(0, X))},
                                {"height", std::stoi(Screen.substr(X + 1))},
                                {"logicalDpi", 96},
                                {"logicalBaseDpi", 96},
                                {"dpr", 1}};
    const QJsonObject Config{{"synchronousWindowSystemEvents", false},
                             {"windowFrameMargins", false},
                             {"screens", QJsonArray{OneScreen}}};
    if (!ScreenFile.open() || ScreenFile.write(QJsonDocument(Config).toJson()) < 0 ||
        !ScreenFile.flush()) {
      std::fprintf(stderr, "stowbench_picture: cannot write %s\n",
                   ScreenFile.fileName().toLocal8Bit().constData());
      return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + ScreenFile.fileName().toLocal8Bit());
  }
  // The offscreen platform's notes (no runtime folder, no window manager) are no news here.
  qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Text) {
    if (Type == QtCriticalMsg || Type == QtFatalMsg)
      std::fprintf(stderr, "stowbench_picture: %s\n", Text.toLocal8Bit().constData());
  });
  QApplication Application(argc, argv);
  // The dialogs answer as a script says: the open dialog with the database; the settings are
  // those of a first start.
  UiSeam::THeadlessUi Ui = UiSeam::InstallHeadlessUi();
  int Result = 0;
  {
    StowbenchWindow::TFormStowbench Form;
    Form.show();
    if (Width > 0 || Height > 0)
      Form.resize(Width > 0 ? Width : Form.width(), Height > 0 ? Height : Form.height());
    Ui.Files->Answer(Platform::Utf8ToUnicode(Database));
    Form.BtnOpenDb->click();
    QApplication::processEvents();
    for (const Platform::UnicodeString& Text : Ui.Messages->Texts())
      std::fprintf(stderr, "stowbench_picture: %s\n", Platform::UnicodeToUtf8(Text).c_str());
    if (!Ui.Messages->Texts().empty()) {
      Result = 1;
    } else if (!Form.grab().save(QString::fromStdString(Picture), "PNG")) {
      std::fprintf(stderr, "stowbench_picture: cannot write %s\n", Picture.c_str());
      Result = 1;
    } else {
      std::printf("%s (%d x %d)\n", Picture.c_str(), Form.width(), Form.height());
    }
  }
  UiSeam::ReplaceUi(std::make_unique<UiSeam::UiServices>());
  return Result;
}
