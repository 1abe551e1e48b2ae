/*
 * Presents a QDialog to the dialog's logic as plain placement, run and control calls, and sends
 * Qt's show, key, close and failure events back to that logic. Controls() walks the child widgets
 * and hands out one cached adapter per widget, through which the logic reads and writes text,
 * state and combo-box items. On show, the window puts an event filter on its children and then
 * runs FormShow; key presses in those children go to EditKeyDown first. Closing passes through
 * done(), where EditCloseQuery can refuse it. ParentWindowOf finds the window a new dialog should
 * sit on, and QtIdleTurns queues work on the event loop.
 */
#include "BusinessWidgets/TQtEditDialogView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <exception>

#include "BusinessWidgets/TQtDialogWindowOf.h"
#include "KVGeneralBaseForm/TKvGeneralBaseEditDialog.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/QtText.h"

namespace BusinessWidgets {

using KVGeneralBaseForm::TComboColor;
using KVGeneralBaseForm::TControlKind;
using KVGeneralBaseForm::TDialogControl;
using KVGeneralBaseForm::TFormRect;
using KVGeneralBaseForm::TWindowState;
using Platform::UnicodeString;
using UiWidgets::FromQString;
using UiWidgets::ToQString;

namespace {

// qobject_cast also matches subclasses. A widget that ends as Other, such as a push button or a
// list's viewport, gets no adapter from ControlFor and so is left out of Controls().
TControlKind KindOf(QWidget* Widget) {
  if (qobject_cast<QLineEdit*>(Widget)) return TControlKind::Edit;
  if (qobject_cast<QPlainTextEdit*>(Widget)) return TControlKind::Memo;
  if (qobject_cast<QListWidget*>(Widget)) return TControlKind::ListBox;
  if (qobject_cast<QCheckBox*>(Widget)) return TControlKind::CheckBox;
  if (qobject_cast<QComboBox*>(Widget)) return TControlKind::ComboBox;
  if (qobject_cast<QLabel*>(Widget)) return TControlKind::Label;
  return TControlKind::Other;
}

// One widget of the window as the dialog's logic sees it. Combo-box calls on another kind
// do nothing.
class TQtDialogControl : public KVGeneralBaseForm::TComboControl {
 public:
  TQtDialogControl(QWidget* AWidget, TControlKind AKind) : FWidget(AWidget), FKind(AKind) {}

  TControlKind Kind() const override { return FKind; }
  bool Enabled() const override { return FWidget && FWidget->isEnabled(); }
  void SetEnabled(bool Value) override {
    if (FWidget) FWidget->setEnabled(Value);
  }
  bool ReadOnly() const override {
    auto* Memo = qobject_cast<QPlainTextEdit*>(FWidget.data());
    return Memo != nullptr && Memo->isReadOnly();
  }
  void SetReadOnly(bool Value) override {
    auto* Memo = qobject_cast<QPlainTextEdit*>(FWidget.data());
    if (Memo == nullptr) return;
    Memo->setReadOnly(Value);
    // A memo that takes no typing does not look like one that does: it shows on the window's
    // own colour, as the disabled edits beside it do.
    QPalette Colours = Memo->palette();
    // The writable case takes Base from the application's palette, because the memo's own palette
    // may still hold the window colour from an earlier read-only call.
    Colours.setColor(QPalette::Base, Value ? Colours.color(QPalette::Window)
                                           : QApplication::palette(Memo).color(QPalette::Base));
    Memo->setPalette(Colours);
  }
  // isHidden looks at the widget's own hidden flag, so a control in a window that is not on screen
  // yet still counts as visible unless it was hidden itself.
  bool Visible() const override { return FWidget && !FWidget->isHidden(); }
  void SetVisible(bool Value) override {
    if (FWidget) FWidget->setVisible(Value);
  }
  bool HasChangeHandler() const override { return static_cast<bool>(FOnChange); }
  void SetChangeHandler(std::function<void()> Handler) override {
    // The signal is connected only when FOnChange is empty at this point. While a handler is set,
    // a new one just replaces FOnChange, which the connected lambda reads at each change.
    const bool Connect = !FOnChange;
    FOnChange = std::move(Handler);
    if (!Connect || !FWidget) return;
    auto Changed = [this] {
      if (FOnChange) UiSeam::runGuarded(FOnChange);
    };
    // Edits, memos and combo boxes report changes; for the other kinds the handler is stored but
    // not called.
    if (auto* Edit = qobject_cast<QLineEdit*>(FWidget.data())) {
      QObject::connect(Edit, &QLineEdit::textChanged, Edit, Changed);
    } else if (auto* Memo = qobject_cast<QPlainTextEdit*>(FWidget.data())) {
      QObject::connect(Memo, &QPlainTextEdit::textChanged, Memo, Changed);
    } else if (auto* Combo = qobject_cast<QComboBox*>(FWidget.data())) {
      QObject::connect(Combo, &QComboBox::currentTextChanged, Combo, Changed);
    }
  }
  UnicodeString Text() const override {
    if (auto* Edit = qobject_cast<QLineEdit*>(FWidget.data())) return FromQString(Edit->text());
    if (auto* Memo = qobject_cast<QPlainTextEdit*>(FWidget.data())) {
      return FromQString(Memo->toPlainText());
    }
    if (auto* Combo = qobject_cast<QComboBox*>(FWidget.data())) {
      return FromQString(Combo->currentText());
    }
    if (auto* Label = qobject_cast<QLabel*>(FWidget.data())) return FromQString(Label->text());
    return {};
  }
  // Setting the text of an edit, memo or combo box can emit its changed signal, so FOnChange may
  // run for the logic's own writes. A combo box that is not editable only moves to an item with
  // the same text, if it has one. List and check boxes ignore the call.
  void SetText(const UnicodeString& Value) override {
    if (auto* Edit = qobject_cast<QLineEdit*>(FWidget.data())) {
      Edit->setText(ToQString(Value));
    } else if (auto* Memo = qobject_cast<QPlainTextEdit*>(FWidget.data())) {
      Memo->setPlainText(ToQString(Value));
    } else if (auto* Combo = qobject_cast<QComboBox*>(FWidget.data())) {
      Combo->setCurrentText(ToQString(Value));
    } else if (auto* Label = qobject_cast<QLabel*>(FWidget.data())) {
      Label->setText(ToQString(Value));
    }
  }
  bool Focused() const override { return FWidget && FWidget->hasFocus(); }
  void SelectAll() override {
    if (auto* Memo = qobject_cast<QPlainTextEdit*>(FWidget.data())) Memo->selectAll();
  }
  int ItemCount() const override { return Combo() ? Combo()->count() : 0; }
  UnicodeString Item(int Index) const override {
    return Combo() ? FromQString(Combo()->itemText(Index)) : UnicodeString();
  }
  int ItemObject(int Index) const override {
    // toInt gives 0 when the index has no item or the item holds no number, so 0 alone does not
    // show that an object was stored.
    return Combo() ? Combo()->itemData(Index).toInt() : 0;
  }
  int ItemIndex() const override {
    if (!Combo()) return -1;
    // An editable box whose text is not its selected item has no item selected.
    const int Index = Combo()->currentIndex();
    // If the item Paris is selected and the text is then edited to Par, the index can still point
    // at Paris, but the texts differ and the result is -1.
    return Index >= 0 && Combo()->itemText(Index) == Combo()->currentText() ? Index : -1;
  }
  void Clear() override {
    if (Combo()) Combo()->clear();
  }
  void AddItem(const UnicodeString& Text, int Object) override {
    if (Combo()) Combo()->addItem(ToQString(Text), Object);
  }
  void SetColor(TComboColor Color) override {
    if (!Combo()) return;
    // An empty style sheet, used for the remaining colours, gives the box its normal look back.
    Combo()->setStyleSheet(Color == TComboColor::White    ? QStringLiteral("background: white")
                           : Color == TComboColor::Yellow ? QStringLiteral("background: yellow")
                                                          : QString());
  }
  int Left() const override { return FWidget ? FWidget->x() : 0; }
  int Top() const override { return FWidget ? FWidget->y() : 0; }
  int Width() const override { return FWidget ? FWidget->width() : 0; }
  int Height() const override { return FWidget ? FWidget->height() : 0; }
  void SetLeft(int Value) override {
    if (FWidget) FWidget->move(Value, FWidget->y());
  }
  void SetTop(int Value) override {
    if (FWidget) FWidget->move(FWidget->x(), Value);
  }

 private:
  // Gives null both for a deleted widget and for another kind, so one test covers both cases in
  // the item calls.
  QComboBox* Combo() const { return qobject_cast<QComboBox*>(FWidget.data()); }

  // A QPointer turns null when the widget is deleted, which is why the calls above test it and
  // fall back to false, 0, -1 or an empty text.
  QPointer<QWidget> FWidget;
  TControlKind FKind;
  std::function<void()> FOnChange;
};

class TQtIdleTurns : public KVGeneralBaseForm::TIdleTurns {
 public:
  void Request(std::function<void()> Turn) override {
    // The timer makes the turn wait until control is back in the event loop, so Request does not
    // run it directly. With qApp as context, a turn still waiting is dropped when the application
    // object goes.
    QTimer::singleShot(0, qApp, [Turn = std::move(Turn)] { UiSeam::runGuarded(Turn); });
  }
};

}  // namespace

TQtEditDialogView::TQtEditDialogView(KVGeneralBaseForm::TKvGeneralBaseEditDialog* ADialog,
                                     QWidget* AParent)
    : QDialog(AParent), FDialog(ADialog) {}

TQtEditDialogView::~TQtEditDialogView() = default;

TWindowState TQtEditDialogView::WindowState() const {
  // A window minimized from the maximized state can carry both flags, so minimized has to be
  // tested first.
  if (isMinimized()) return TWindowState::wsMinimized;
  if (isMaximized()) return TWindowState::wsMaximized;
  return TWindowState::wsNormal;
}

void TQtEditDialogView::SetWindowState(TWindowState State) {
  // This replaces the whole set of state flags, so others such as full screen are dropped too.
  setWindowState(State == TWindowState::wsMinimized   ? Qt::WindowMinimized
                 : State == TWindowState::wsMaximized ? Qt::WindowMaximized
                                                      : Qt::WindowNoState);
}

// For a window, x() and y() include the frame while width() and height() do not. move() and
// resize() follow the same split, so values taken from here can be set back unchanged.
TFormRect TQtEditDialogView::Bounds() const { return {x(), y(), width(), height()}; }
void TQtEditDialogView::SetWidth(int Width) { resize(Width, height()); }
void TQtEditDialogView::SetHeight(int Height) { resize(width(), Height); }
void TQtEditDialogView::SetTop(int Top) { move(x(), Top); }
void TQtEditDialogView::SetLeft(int Left) { move(Left, y()); }

int TQtEditDialogView::RunModal() {
  // A close that EditCloseQuery refuses leaves exec running, so this call keeps waiting. A result
  // other than Accepted becomes mrCancel.
  return exec() == QDialog::Accepted ? KVGeneralBaseForm::mrOk : KVGeneralBaseForm::mrCancel;
}

void TQtEditDialogView::ShowNonModal() {
  show();
  raise();
}

void TQtEditDialogView::RemoveMinimizeButton() {
  // Qt hides a visible window when its flags change, so call this before showing the window or
  // show it again afterwards.
  setWindowFlag(Qt::WindowMinimizeButtonHint, false);
}

TDialogControl* TQtEditDialogView::ControlFor(QWidget* Widget) {
  const TControlKind Kind = KindOf(Widget);
  if (Kind == TControlKind::Other) return nullptr;
  // The first request for a widget adds an empty slot and fills it; later ones return the same
  // adapter, so a change handler set on it stays in place.
  std::unique_ptr<TDialogControl>& Slot = FControls[Widget];
  if (!Slot) Slot = std::make_unique<TQtDialogControl>(Widget, Kind);
  return Slot.get();
}

std::vector<TDialogControl*> TQtEditDialogView::Controls() {
  std::vector<TDialogControl*> Out;
  for (QWidget* Widget : findChildren<QWidget*>()) {
    // The line edit inside an editable combo box belongs to the box.
    if (qobject_cast<QComboBox*>(Widget->parentWidget()) != nullptr) continue;
    if (TDialogControl* Control = ControlFor(Widget)) Out.push_back(Control);
  }
  return Out;
}

void TQtEditDialogView::done(int Result) {
  UiSeam::runGuarded([&] {
    // OK arrives as Accepted, becomes mrOk for the query and goes back to Accepted for QDialog.
    // The final code is worked out from ModalResult after the query, not from Result.
    int ModalResult =
        Result == QDialog::Accepted ? KVGeneralBaseForm::mrOk : KVGeneralBaseForm::mrCancel;
    if (!FDialog->EditCloseQuery(ModalResult)) return;  // refused: the window stays open
    QDialog::done(ModalResult == KVGeneralBaseForm::mrOk ? QDialog::Accepted : QDialog::Rejected);
  });
}

bool TQtEditDialogView::event(QEvent* Event) {
  try {
    return QDialog::event(Event);
  } catch (const std::exception& E) {
    FDialog->WindowEventFailed(E);
    // Returning true marks the event as handled, so Qt does not offer it elsewhere after the
    // failure.
    return true;
  }
}

void TQtEditDialogView::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Key presses go to the focused child rather than to the window, hence a filter on each child.
  // Installing it again on a later show does not double it, and a widget added after this point
  // gets it at the next show.
  for (QWidget* Widget : findChildren<QWidget*>()) Widget->installEventFilter(this);
  UiSeam::runGuarded([this] { FDialog->FormShow(); });
}

bool TQtEditDialogView::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress) {
    const auto* Key = static_cast<QKeyEvent*>(Event);
    KVGeneralBaseForm::TShiftState Shift = 0;
    if (Key->modifiers() & Qt::ShiftModifier) Shift |= KVGeneralBaseForm::ssShift;
    if (Key->modifiers() & Qt::ControlModifier) Shift |= KVGeneralBaseForm::ssCtrl;
    if (Key->modifiers() & Qt::AltModifier) Shift |= KVGeneralBaseForm::ssAlt;
    // Letters become their capital ASCII code, with or without Shift: C gives 'A' + 2 = 67. Other
    // keys keep Qt's own key number.
    const int Code = Key->key() >= Qt::Key_A && Key->key() <= Qt::Key_Z
                         ? 'A' + (Key->key() - Qt::Key_A)
                         : Key->key();
    bool Swallowed = false;
    UiSeam::runGuarded([&] { Swallowed = FDialog->EditKeyDown(Code, Shift); });
    // Stopping here keeps the key from the focused widget. Swallowed starts as false, so the key
    // goes on unless EditKeyDown claims it.
    if (Swallowed) return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

QWidget* ParentWindowOf(KvDbGeneralBaseObjs::TKvBaseForm* AOwner) {
  auto* Owner = dynamic_cast<KVGeneralBaseForm::TKvGeneralBaseEditDialog*>(AOwner);
  if (Owner == nullptr) return nullptr;
  try {
    // A view built on TQtDialogWindowOf is not a widget and has to be asked for its window; a view
    // that is itself the window matches the second cast.
    if (auto* Holder = dynamic_cast<TQtWindowHolder*>(&Owner->View())) return Holder->QtWindow();
    return dynamic_cast<TQtEditDialogView*>(&Owner->View());
  } catch (...) {
    return nullptr;  // an owner without a window yet
  }
}

KVGeneralBaseForm::TIdleTurns& QtIdleTurns() {
  // One object serves all callers, which works because it keeps nothing between requests.
  static TQtIdleTurns Turns;
  return Turns;
}

}  // namespace BusinessWidgets
