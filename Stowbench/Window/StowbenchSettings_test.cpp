// The main window's settings kept with QSettings, in an ini file moved to a scratch folder:
// read when the window is shown, written when it closes.

#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <memory>

#include <gtest/gtest.h>

#include "Platform/ProgramPath.h"
#include "PlatformTesting/TempDir.h"
#include "Stowbench/Window/TFormStowbench.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/QtServices.h"
#include "UiWidgets/QtText.h"

namespace StowbenchTesting {
namespace {

// Runs the main window in short sessions and checks what each leaves in the settings file and what
// the next takes from it. SetUp points the home, data and documents folders, the program path and
// the settings folder into one scratch folder, then installs the store. Run shows a fresh window,
// applies a change and closes it; Stored flushes the store and opens the ini file by its path. The
// paths must be set before the store and the window are made, because both work from them.
class StowbenchSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", Dir.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", (Dir.Path() + "/data").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (Dir.Path() + "/docs").c_str(), 1);
    // The default configuration file is named after this path: bin/stowbench gives
    // bin/stowbench.ini.
    Platform::SetProgramPath(Platform::Utf8ToUnicode(Dir.File("bin/stowbench")));
    UiSeam::InstallHeadlessUi();
    // QSettings takes its folder when it is constructed, so this has to come before the store is
    // made.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Folder());
    // Set after the headless services are installed, so that this store is the one in use when the
    // window asks.
    UiSeam::Ui().Store = std::make_unique<UiWidgets::QtSettings>("VELMOR Solutions", "Stowbench");
  }
  void TearDown() override { Platform::SetProgramPath(u""); }

  QString Folder() const { return QString::fromStdString(Dir.Path() + "/config"); }
  // What the settings file holds now.
  std::unique_ptr<QSettings> Stored() const {
    // Values may still be only in memory, so they are written out before the file is opened. The
    // cast holds because the tests put nothing but a QtSettings in Store.
    static_cast<UiWidgets::QtSettings*>(UiSeam::Ui().Store.get())->Sync();
    return std::make_unique<QSettings>(Folder() + "/VELMOR Solutions/Stowbench.ini",
                                       QSettings::IniFormat);
  }
  // One run of the program: the window shown, Change applied, the window closed.
  template <class Change>
  void Run(Change&& Changes) {
    StowbenchWindow::TFormStowbench Form;
    // Settings are read at the showing, so Changes runs after it; a size or position set earlier
    // could be overwritten by the stored one.
    Form.show();
    Changes(Form);
    Form.close();
  }

  // A member, so it exists before SetUp asks for its path and lasts until after TearDown.
  PlatformTesting::TTempDir Dir;
};

TEST_F(StowbenchSettingsTest, AFirstStartPlacesTheWindowAndClosingWritesAllEightKeys) {
  // No size is stored: the first start takes two thirds of the screen, at least what the
  // window's layout needs.
  QSize FirstSize;
  Run([&FirstSize](StowbenchWindow::TFormStowbench& Form) {
    EXPECT_EQ(Form.pos(), QPoint(5, 5));
    EXPECT_EQ(Form.size(), StowbenchWindow::TFormStowbench::FirstStartSize(
                               Form.screen()->availableGeometry().size(), Form.minimumSize()));
    // Copied out because the window is gone once Run returns, and the stored numbers are compared
    // with it below.
    FirstSize = Form.size();
  });
  const auto Ini = Stored();
  QStringList Keys = Ini->allKeys();
  // Sorted so that the comparison does not rest on the order in which the keys are returned.
  Keys.sort();
  EXPECT_EQ(Keys, (QStringList{"StowbenchFiles/ConfigFile", "StowbenchFiles/CurrentDb",
                               "StowbenchFiles/DBBackupDir", "StowbenchFiles/DbaseDir",
                               "StowbenchForm/Height", "StowbenchForm/Left", "StowbenchForm/Top",
                               "StowbenchForm/Width"}));
  EXPECT_EQ(Ini->value("StowbenchForm/Top").toString(), "5");
  EXPECT_EQ(Ini->value("StowbenchForm/Left").toString(), "5");
  // The two sizes are stored crosswise: the Width key holds the height and the Height key the
  // width.
  EXPECT_EQ(Ini->value("StowbenchForm/Width").toString(), QString::number(FirstSize.height()));
  EXPECT_EQ(Ini->value("StowbenchForm/Height").toString(), QString::number(FirstSize.width()));
  const QString Home = QString::fromStdString(Dir.Path());
  // The folder name is compared letter for letter, so its spelling here has to match the one the
  // program uses.
  EXPECT_EQ(Ini->value("StowbenchFiles/DBBackupDir").toString(),
            Home + "/docs/My Databse Backups/");
  EXPECT_EQ(Ini->value("StowbenchFiles/DbaseDir").toString(), "");
  EXPECT_EQ(Ini->value("StowbenchFiles/ConfigFile").toString(), Home + "/bin/stowbench.ini");
  EXPECT_EQ(Ini->value("StowbenchFiles/CurrentDb").toString(), Home + "/data");
}

// A window 800 wide and 600 high is stored as Width 600 and Height 800. Reading swaps them back,
// so the second run shows 800 by 600 again. Writing and reading must keep to the same crossing, or
// the window would turn on its side at each start.
TEST_F(StowbenchSettingsTest, ASizeIsStoredWithWidthAndHeightSwappedAndRestored) {
  Run([](StowbenchWindow::TFormStowbench& Form) {
    Form.move(40, 30);
    Form.resize(800, 600);
  });
  const auto Ini = Stored();
  EXPECT_EQ(Ini->value("StowbenchForm/Width").toString(), "600");
  EXPECT_EQ(Ini->value("StowbenchForm/Height").toString(), "800");
  Run([](StowbenchWindow::TFormStowbench& Form) {
    EXPECT_EQ(Form.size(), QSize(800, 600));
    EXPECT_EQ(Form.pos(), QPoint(40, 30));
  });
}

TEST_F(StowbenchSettingsTest, TheConfigurationFileIsNamedAgainWhileItDoesNotExist) {
  const QString Own = QString::fromStdString(Dir.Path() + "/bin/stowbench.ini");
  Run([](StowbenchWindow::TFormStowbench&) {});
  EXPECT_EQ(Stored()->value("StowbenchFiles/ConfigFile").toString(), Own);
  // The next start finds the named file missing, clears the name and names it again.
  Run([&](StowbenchWindow::TFormStowbench& Form) {
    // Asked of the running window, because the file alone would hold the same name even if nothing
    // had been done at this start.
    EXPECT_EQ(UiWidgets::ToQString(Form.Controller().Config().ConfigFile), Own);
  });
  EXPECT_EQ(Stored()->value("StowbenchFiles/ConfigFile").toString(), Own);
  // Naming the file does not create it, so the next start would find it missing again.
  EXPECT_FALSE(QFile::exists(Own));

  // A named file that exists is kept.
  const QString Chosen = QString::fromStdString(Dir.File("chosen.ini"));
  // It is the file's existence that counts here; the name is kept because the file is there.
  PlatformTesting::WriteFileBytes(Dir.File("chosen.ini"), "[x]\n");
  auto Ini = Stored();
  Ini->setValue("StowbenchFiles/ConfigFile", Chosen);
  // Written to disk now, so that the store made below finds the chosen name.
  Ini->sync();
  Ini.reset();
  // A new store stands for a new start of the program and takes its values from the file just
  // changed.
  UiSeam::Ui().Store = std::make_unique<UiWidgets::QtSettings>("VELMOR Solutions", "Stowbench");
  Run([](StowbenchWindow::TFormStowbench&) {});
  EXPECT_EQ(Stored()->value("StowbenchFiles/ConfigFile").toString(), Chosen);
}

}  // namespace
}  // namespace StowbenchTesting
