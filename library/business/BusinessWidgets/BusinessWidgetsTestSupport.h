#pragma once
// Helpers of the window tests: pictures of windows saved for a person to look at, letting
// deferred deletes run, and a window's control found by its object name.

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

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

// The child of Window of class T named Name; a failure of the test when there is none.
template <class T>
T* Child(QWidget& Window, const char* Name) {
  T* Found = Window.findChild<T*>(QString::fromLatin1(Name));
  EXPECT_NE(Found, nullptr) << Name;
  return Found;
}

}  // namespace BusinessWidgets::Testing
