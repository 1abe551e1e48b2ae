#pragma once
// Helpers shared by the tests of the windows.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>
#include <algorithm>

namespace UiWidgets::Testing {

// Saves a picture of the window as <build>/screenshots/<Name>.png for a person to look at;
// the file's name, or "" when it could not be written.
inline QString SaveScreenshot(QWidget& Window, const QString& Name) {
  const QString Folder = QStringLiteral(KV_SCREENSHOT_DIR);
  QDir().mkpath(Folder);
  const QString File = Folder + QLatin1Char('/') + Name + QStringLiteral(".png");
  return Window.grab().save(File) ? File : QString();
}

// The width a line edit has for its text: its frame and Qt's margin of 2 on either side off.
inline int LineEditTextWidth(const QLineEdit& Edit) {
  QStyleOptionFrame Option;
  Option.initFrom(&Edit);
  Option.rect = Edit.rect();
  Option.lineWidth =
      Edit.hasFrame() ? Edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &Option, &Edit) : 0;
  const QRect Contents = Edit.style()->subElementRect(QStyle::SE_LineEditContents, &Option, &Edit);
  return Contents.marginsRemoved(Edit.textMargins()).width() - 4;
}

// Whether a line of the wrapped plain-text label is wider than the label, as a word with no
// place to break it (a long path, say) makes it.
inline bool WrappedLineOverflows(const QLabel& Label) {
  QString Text = Label.text();
  Text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout Layout(Text, Label.font());
  QTextOption Option;
  Option.setWrapMode(QTextOption::WordWrap);
  Layout.setTextOption(Option);
  const qreal Width = Label.contentsRect().width() - 2 * std::max(Label.margin(), 0);
  bool Overflows = false;
  Layout.beginLayout();
  for (QTextLine Line = Layout.createLine(); Line.isValid(); Line = Layout.createLine()) {
    Line.setLineWidth(Width);
    Overflows = Overflows || Line.naturalTextWidth() > Width;
  }
  Layout.endLayout();
  return Overflows;
}

// The captions of the window's shown buttons, labels and tabs, and the placeholder texts of its
// empty line edits, that do not show in full at the window's present size, each as
// "<object name>: <caption>"; empty when every caption shows whole. A button, a label or an
// edit narrower than its caption asks for is cut (or elided); a wrapped label lower than its
// lines need loses lines, and one narrower than a line it cannot break cuts that line.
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
    bool Cut = Label->wordWrap() ? Label->height() < Label->heightForWidth(Label->width())
                                 : Label->width() < Label->sizeHint().width();
    if (Label->wordWrap() && !Qt::mightBeRichText(Label->text()))
      Cut = Cut || WrappedLineOverflows(*Label);
    if (Cut) Clip(Label, Label->text());
  }
  for (const QLineEdit* Edit : Window.findChildren<QLineEdit*>()) {
    if (!Edit->isVisibleTo(&Window) || !Edit->text().isEmpty() || Edit->placeholderText().isEmpty())
      continue;
    if (LineEditTextWidth(*Edit) < Edit->fontMetrics().horizontalAdvance(Edit->placeholderText()))
      Clip(Edit, Edit->placeholderText());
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
