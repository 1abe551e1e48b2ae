#pragma once
// Helpers shared by the tests of the windows.

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace UiWidgets::Testing {

// Saves a picture of the window as <build>/screenshots/<Name>.png for a person to look at;
// the file's name, or "" when it could not be written.
inline QString SaveScreenshot(QWidget& Window, const QString& Name) {
  const QString Folder = QStringLiteral(KV_SCREENSHOT_DIR);
  QDir().mkpath(Folder);
  const QString File = Folder + QLatin1Char('/') + Name + QStringLiteral(".png");
  return Window.grab().save(File) ? File : QString();
}

// Runs the deletions that closed windows posted.
inline void RunPostedDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace UiWidgets::Testing
