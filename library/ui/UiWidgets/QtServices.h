#pragma once
// The Qt adapters of the UI seam, and InstallQtUi, which makes them the current services of a
// program with windows. A QApplication must exist first. GUI thread only.
//
// The editor launch is not Qt's: it is the seam's SystemEditorLauncher.

#include <QSettings>
#include <QString>
#include <memory>

#include "UiSeam/BusyCursor.h"
#include "UiSeam/Clipboard.h"
#include "UiSeam/EditorLauncher.h"
#include "UiSeam/EventPump.h"
#include "UiSeam/FileDialogs.h"
#include "UiSeam/MessageBox.h"
#include "UiSeam/Settings.h"

namespace UiWidgets {

using Platform::UnicodeString;

// A QMessageBox over the active window.
class QtMessageBox : public UiSeam::MessageBox {
 public:
  int Show(const UnicodeString& Caption, const UnicodeString& Text, UiSeam::TMsgDlgType Type,
           UiSeam::TMsgDlgButtons Buttons) override;
};

// The Qt file dialogs; filters are translated by QtFileFilter.
class QtFileDialogs : public UiSeam::FileDialogs {
 public:
  bool OpenFile(const UiSeam::TFileDialogRequest& Request, UnicodeString& Chosen) override;
  bool SaveFile(const UiSeam::TFileDialogRequest& Request, UnicodeString& Chosen) override;
};

// "Database|*.vdb;*.VDB|All files|*.*" as Qt writes it: "Database (*.vdb *.VDB);;All files (*.*)".
QString QtFileFilter(const UnicodeString& Filter);

// Settings in an ini file under the user's configuration folder, named for the organization
// and the application (tests move the folder with QSettings::setPath). Section and name make
// the key "Section/Name".
class QtSettings : public UiSeam::Settings {
 public:
  QtSettings(const QString& Organization, const QString& Application);
  UnicodeString ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                           const UnicodeString& Default) override;
  void WriteString(const UnicodeString& Section, const UnicodeString& Ident,
                   const UnicodeString& Value) override;
  bool ValueExists(const UnicodeString& Section, const UnicodeString& Ident) override;
  void DeleteKey(const UnicodeString& Section, const UnicodeString& Ident) override;
  void EraseSection(const UnicodeString& Section) override;
  // The ini file's name.
  QString FileName() const { return FStore.fileName(); }
  // Writes what is pending to the file now.
  void Sync() { FStore.sync(); }

 private:
  QSettings FStore;
};

// The application's override cursor.
class QtBusyCursor : public UiSeam::BusyCursor {
 public:
  void Show() override;
  void Restore() override;
};

// QCoreApplication::processEvents, behind the seam's re-entry guard.
class QtEventPump : public UiSeam::EventPump {
 protected:
  void DoProcessMessages() override;
};

// The system clipboard's text.
class QtClipboard : public UiSeam::Clipboard {
 public:
  void SetText(const UnicodeString& Text) override;
  UnicodeString Text() override;
};

// Makes the Qt adapters and the system editor the current services, settings kept for
// Organization/Application.
void InstallQtUi(const QString& Organization = QStringLiteral("VELMOR Solutions"),
                 const QString& Application = QStringLiteral("Stowbench"));

}  // namespace UiWidgets
