/*
 * Answers the UI seam's requests with Qt's dialogs, settings, cursor, clipboard and event loop.
 * Texts come in as UnicodeString, are converted to QString for Qt, and results are converted back,
 * so callers see no Qt types. InstallQtUi builds one full set of these adapters and hands it to
 * the seam, after which code that asks for the current services reaches them. Message boxes and
 * file dialogs attach to whichever window is active at the moment of the call.
 */
#include "UiWidgets/QtServices.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <algorithm>

#include "UiSeam/UiServices.h"
#include "UiWidgets/QtText.h"

namespace UiWidgets {

namespace {

// A type outside the listed ones falls through to NoIcon, as mtCustom does. Without a default
// case, a compiler can warn when a new type is not handled.
QMessageBox::Icon IconOf(UiSeam::TMsgDlgType Type) {
  switch (Type) {
    case UiSeam::mtWarning:
      return QMessageBox::Warning;
    case UiSeam::mtError:
      return QMessageBox::Critical;
    case UiSeam::mtInformation:
      return QMessageBox::Information;
    case UiSeam::mtConfirmation:
      return QMessageBox::Question;
    case UiSeam::mtCustom:
      break;
  }
  return QMessageBox::NoIcon;
}

// QSettings takes the part before the slash as a group, which the ini file writes as a [Section]
// heading. EraseSection relies on this form.
QString KeyOf(const UnicodeString& Section, const UnicodeString& Ident) {
  return ToQString(Section) + QLatin1Char('/') + ToQString(Ident);
}

// With both parts given, "/data" and "a.vdb" become "/data/a.vdb", so the dialog opens in that
// folder with the name filled in. With one part empty the other is used alone, with no stray
// slash.
QString StartPath(const UiSeam::TFileDialogRequest& Request) {
  if (Request.FileName.empty()) return ToQString(Request.InitialDir);
  if (Request.InitialDir.empty()) return ToQString(Request.FileName);
  return ToQString(Request.InitialDir) + QLatin1Char('/') + ToQString(Request.FileName);
}

}  // namespace

// Blocks until the box is answered and returns the seam's id for the button pressed.
int QtMessageBox::Show(const UnicodeString& Caption, const UnicodeString& Text,
                       UiSeam::TMsgDlgType Type, UiSeam::TMsgDlgButtons Buttons) {
  QMessageBox::StandardButtons Offered;
  if (Buttons.Contains(UiSeam::mbYes)) Offered |= QMessageBox::Yes;
  if (Buttons.Contains(UiSeam::mbNo)) Offered |= QMessageBox::No;
  if (Buttons.Contains(UiSeam::mbOK)) Offered |= QMessageBox::Ok;
  if (Buttons.Contains(UiSeam::mbCancel)) Offered |= QMessageBox::Cancel;
  // An empty set still gets a button to leave by, and pressing it returns idOK.
  if (Offered == QMessageBox::NoButton) Offered = QMessageBox::Ok;
  QMessageBox Box(IconOf(Type), ToQString(Caption), ToQString(Text), Offered,
                  QApplication::activeWindow());
  // A line shows whole, so that a file's path is never broken inside a name, unless it is
  // wider than most of the screen: the text is given the width of its widest line.
  if (auto* Label = Box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    int Widest = 0;
    for (const QString& Line : ToQString(Text).split(QLatin1Char('\n')))
      Widest = std::max(Widest, Label->fontMetrics().horizontalAdvance(Line));
    const QScreen* Screen = Box.screen();
    // On a screen 1920 wide the limit is 1440, so a line of 900 gives a label of 902 and a line of
    // 2000 is held to 1440. Without a screen the widest line is the limit itself.
    const int Most = Screen ? Screen->availableGeometry().width() * 3 / 4 : Widest;
    Label->setMinimumWidth(std::min(Widest + 2, Most));
  }
  switch (Box.exec()) {
    case QMessageBox::Ok:
      return UiSeam::idOK;
    case QMessageBox::Cancel:
      return UiSeam::idCancel;
    case QMessageBox::Yes:
      return UiSeam::idYes;
    case QMessageBox::No:
      return UiSeam::idNo;
    // A box that ends without one of the four buttons gets the seam's declining answer for the
    // buttons offered.
    default:
      return UiSeam::DecliningAnswer(Buttons);
  }
}

// Qt returns an empty name when the user cancels; Chosen is then left as the caller had it.
bool QtFileDialogs::OpenFile(const UiSeam::TFileDialogRequest& Request, UnicodeString& Chosen) {
  const QString Name =
      QFileDialog::getOpenFileName(QApplication::activeWindow(), ToQString(Request.Caption),
                                   StartPath(Request), QtFileFilter(Request.Filter));
  if (Name.isEmpty()) return false;
  Chosen = FromQString(Name);
  return true;
}

// The name need not exist yet. For one that does, Qt asks about overwriting by itself, since no
// option here turns that off.
bool QtFileDialogs::SaveFile(const UiSeam::TFileDialogRequest& Request, UnicodeString& Chosen) {
  const QString Name =
      QFileDialog::getSaveFileName(QApplication::activeWindow(), ToQString(Request.Caption),
                                   StartPath(Request), QtFileFilter(Request.Filter));
  if (Name.isEmpty()) return false;
  Chosen = FromQString(Name);
  return true;
}

QString QtFileFilter(const UnicodeString& Filter) {
  const QStringList Parts = ToQString(Filter).split(QLatin1Char('|'));
  QStringList Filters;
  // Parts are taken in pairs of description and patterns. A last part without a partner is
  // dropped, so "Logs|*.log|" still gives only "Logs (*.log)".
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
    QString Patterns = Parts[I + 1];
    Patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // simplified() removes the extra blanks that a list such as "*.a; *.b" leaves once its
    // semicolon has become a space.
    Filters << Parts[I].trimmed() + QStringLiteral(" (") + Patterns.simplified() + QLatin1Char(')');
  }
  return Filters.join(QStringLiteral(";;"));
}

// The format is named because the native one is not a file on every platform: on Windows it is the
// registry.
QtSettings::QtSettings(const QString& Organization, const QString& Application)
    : FStore(QSettings::IniFormat, QSettings::UserScope, Organization, Application) {}

UnicodeString QtSettings::ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                                     const UnicodeString& Default) {
  // Reading without a default tells a missing key from a stored empty text: the first gives
  // Default, the second stays empty.
  const QVariant Value = FStore.value(KeyOf(Section, Ident));
  return Value.isValid() ? FromQString(Value.toString()) : Default;
}

void QtSettings::WriteString(const UnicodeString& Section, const UnicodeString& Ident,
                             const UnicodeString& Value) {
  FStore.setValue(KeyOf(Section, Ident), ToQString(Value));
}

bool QtSettings::ValueExists(const UnicodeString& Section, const UnicodeString& Ident) {
  return FStore.contains(KeyOf(Section, Ident));
}

void QtSettings::DeleteKey(const UnicodeString& Section, const UnicodeString& Ident) {
  FStore.remove(KeyOf(Section, Ident));
}

// A name without a slash names the whole group, so all keys under it go at once.
void QtSettings::EraseSection(const UnicodeString& Section) { FStore.remove(ToQString(Section)); }

// Qt keeps override cursors on a stack, so each Show needs its own Restore before the former
// cursor returns.
void QtBusyCursor::Show() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void QtBusyCursor::Restore() { QGuiApplication::restoreOverrideCursor(); }

// Handlers of waiting events run inside this call, so the caller's state may have changed when it
// returns.
void QtEventPump::DoProcessMessages() { QCoreApplication::processEvents(); }

void QtClipboard::SetText(const UnicodeString& Text) {
  QGuiApplication::clipboard()->setText(ToQString(Text));
}

UnicodeString QtClipboard::Text() { return FromQString(QGuiApplication::clipboard()->text()); }

// The set is filled completely before ReplaceUi takes ownership of it, so no caller meets a
// half-filled one.
void InstallQtUi(const QString& Organization, const QString& Application) {
  auto Services = std::make_unique<UiSeam::UiServices>();
  Services->Messages = std::make_unique<QtMessageBox>();
  Services->Files = std::make_unique<QtFileDialogs>();
  Services->Store = std::make_unique<QtSettings>(Organization, Application);
  Services->Cursor = std::make_unique<QtBusyCursor>();
  Services->Pump = std::make_unique<QtEventPump>();
  Services->Clip = std::make_unique<QtClipboard>();
  Services->Editor = std::make_unique<UiSeam::SystemEditorLauncher>();
  Services->ApplicationTitle = FromQString(QCoreApplication::applicationName());
  // The name set on the application comes first; the settings name stands in only when that is
  // empty.
  if (Services->ApplicationTitle.empty()) Services->ApplicationTitle = FromQString(Application);
  UiSeam::ReplaceUi(std::move(Services));
}

}  // namespace UiWidgets
