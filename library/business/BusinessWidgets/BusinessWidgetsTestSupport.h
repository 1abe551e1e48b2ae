#pragma once
// Helpers of the window tests: pictures of windows saved for a person to look at, and letting
// deferred deletes run.

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QString>
#include <QWidget>

namespace BusinessWidgets::Testing {

// Saves Widget as <build>/screenshots/<Name>.png; true when written.
inline bool SaveScreenshot(QWidget* Widget, const QString& Name) {
  const QString Folder = QStringLiteral(KV_SCREENSHOT_DIR);
  QDir().mkpath(Folder);
  return Widget->grab().save(Folder + "/" + Name + ".png");
}

// Runs the deletes that deleteLater and WA_DeleteOnClose have queued.
inline void RunDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace BusinessWidgets::Testing
