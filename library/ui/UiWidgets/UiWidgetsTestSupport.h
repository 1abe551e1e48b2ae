#pragma once
// Helpers shared by the tests of the windows.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTabBar>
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

// The captions of the window's shown buttons, labels and tabs that do not show in full at the
// window's present size, each as "<object name>: <caption>"; empty when every caption shows
// whole. A button or a label narrower than the size its caption asks for is cut (or elided),
// a wrapped label lower than its lines need loses lines.
inline QStringList ClippedCaptions(QWidget& Window) {
  QStringList Clipped;
  const auto Clip = [&Clipped](const QWidget* Widget, const QString& Caption) {
    Clipped << Widget->objectName() + QStringLiteral(": ") + Caption;
  };
  for (const QAbstractButton* Button : Window.findChildren<QAbstractButton*>()) {
    if (!Button->isVisibleTo(&Window) || Button->text().isEmpty()) continue;
    if (Button->width() < Button->sizeHint().width()) Clip(Button, Button->text());
  }
  for (const QLabel* Label : Window.findChildren<QLabel*>()) {
    if (!Label->isVisibleTo(&Window) || Label->text().isEmpty()) continue;
    const bool Cut = Label->wordWrap() ? Label->height() < Label->heightForWidth(Label->width())
                                       : Label->width() < Label->sizeHint().width();
    if (Cut) Clip(Label, Label->text());
  }
  for (const QTabBar* Tabs : Window.findChildren<QTabBar*>()) {
    if (!Tabs->isVisibleTo(&Window)) continue;
    for (int Tab = 0; Tab < Tabs->count(); ++Tab) {
      if (Tabs->tabRect(Tab).width() < Tabs->fontMetrics().horizontalAdvance(Tabs->tabText(Tab)))
        Clip(Tabs, Tabs->tabText(Tab));
    }
  }
  return Clipped;
}

// Runs the deletions that closed windows posted.
inline void RunPostedDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace UiWidgets::Testing
