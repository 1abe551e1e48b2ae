/*
 * Builds the address dialog's Qt window and carries traffic both ways between it and the dialog's
 * logic. Signals, focus changes and mouse presses go through RunHandler to the dialog's handlers,
 * and the dialog answers through the view's setters, naming controls by TAddressControl, which
 * FWidgets turns into widgets. Setters that change text set off the same signals as typing does,
 * so a handler can be entered again from within its own call. The constructor builds and hides
 * widgets before it connects anything, and the destructor silences the timer and event filters
 * before the window goes.
 */
#include "BusinessWidgets/TQtAddressEditView.h"

#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "BusinessWidgets/TSpellHighlighter.h"
#include "DlgAddressEdt/TDialogMenu.h"
#include "KVSpelling/KVSpelling.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/Guarded.h"
#include "UiWidgets/QtText.h"

namespace BusinessWidgets {

using DlgAddressEdt::TAddressControl;
using DlgAddressEdt::TDlgEditAddress;
using Platform::UnicodeString;
using UiWidgets::FromQString;
using UiWidgets::ToQString;

namespace {

// The match panel's flash: lime, and the edit panel's own colour between.
const char* const FlashOnStyle = "QFrame#PnlAddressFlash { background: lime; }";
// The width below which the location edit counts as collapsed.
constexpr int CollapsedWidth = 5;
// What the collapsed location edit shows, so that it is seen as something to click.
const char* const CollapsedLocationText = "Click to add";

// Returns the widget with its own type, so creating, naming and assigning fit in one expression.
// The names also matter at run time: the flash style sheet picks its panel by object name.
template <class T>
T* Named(T* Widget, const char* Name) {
  Widget->setObjectName(QString::fromLatin1(Name));
  return Widget;
}

QPushButton* AddressButton(const char* Name, const QString& Caption) {
  auto* Button = Named(new QPushButton(Caption), Name);
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
  // whichever of them has the focus. Switching this off leaves Enter to the one default button,
  // OK.
  Button->setAutoDefault(false);
  return Button;
}

QComboBox* AddressCombo(const char* Name) {
  auto* Combo = Named(new QComboBox, Name);
  Combo->setEditable(true);
  // Without this, pressing Enter in the edit would add the typed text to the combo's list.
  Combo->setInsertPolicy(QComboBox::NoInsert);
  return Combo;
}

// Runs one of the dialog's handlers as the window's event: a failure goes to the dialog.
void RunHandler(TDlgEditAddress& Dialog, const std::function<void()>& Handler) {
  // There are two layers: a std::exception is handed to the dialog, while the outer guard takes
  // anything else, including what WindowEventFailed itself throws. Neither may reach Qt's event
  // loop.
  UiSeam::runGuarded([&] {
    try {
      Handler();
    } catch (const std::exception& E) {
      Dialog.WindowEventFailed(E);
    }
  });
}

template <class Sender, class Signal>
void OnSignal(Sender* From, Signal Which, TDlgEditAddress& Dialog, std::function<void()> Handler) {
  // The sender is also the connection's context, so the connection ends with the widget. The
  // handler is moved into the lambda, but the dialog is held by reference and must still exist
  // whenever the signal fires.
  QObject::connect(From, Which, From,
                   [&Dialog, Handler = std::move(Handler)] { RunHandler(Dialog, Handler); });
}

// Focus and mouse events of the window's controls that the dialog handles: entering the
// location edit (or clicking its label), leaving the notes, the street name and the combo
// boxes.
class TAddressEvents : public QObject {
 public:
  TAddressEvents(QObject* AParent, TDlgEditAddress& ADialog, TQtAddressEditView& AView)
      : QObject(AParent), FDialog(ADialog), FView(AView) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type Type = Event->type();
    // Events are only observed here: the base class's answer is returned at the end, so the widget
    // goes on to handle the event itself.
    if (Type == QEvent::FocusIn && Watched == FView.EdtAddressLocationName) {
      RunHandler(FDialog, [this] { FDialog.EdtAddressLocationNameEnter(); });
    } else if (Type == QEvent::MouseButtonPress && Watched == FView.LblAddressLocationName) {
      RunHandler(FDialog, [this] { FDialog.EdtAddressLocationNameEnter(); });
      // Moving the focus raises FocusIn on the edit, so a click on the label can run the enter
      // handler a second time. That handler has to bear being repeated.
      FView.EdtAddressLocationName->setFocus(Qt::MouseFocusReason);
    } else if (Type == QEvent::FocusOut) {
      // Qt also sends FocusOut when the whole window loses activation, so the leaving handlers can
      // run although the user has not moved to another control.
      Left(Watched);
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  // An editable combo box is the focus proxy of its inner line edit, so the combo itself receives
  // the focus events and comparing against the combo is enough. A widget that matches none of the
  // branches is ignored.
  void Left(QObject* Watched) {
    if (Watched == FView.MMoNotes) {
      RunHandler(FDialog, [this] { FDialog.MMoNotesExit(); });
    } else if (Watched == FView.EdtStreetName) {
      RunHandler(FDialog, [this] { FDialog.EdtAddressChange(TAddressControl::EdtStreetName); });
    } else if (Watched == FView.CmbxStreetAve) {
      // The street type has no text-changed connection in the constructor: its change is reported
      // here, once the user leaves the box, and not at each keystroke.
      RunHandler(FDialog, [this] { FDialog.EdtAddressChange(TAddressControl::CmbxStreetAve); });
    } else {
      for (TAddressControl Which :
           {TAddressControl::CmbxSuburbPostCode, TAddressControl::CmbxAddressAlt1,
            TAddressControl::CmbxAddressAlt2}) {
        // The cast is unchecked and relies on the constructor mapping these three controls to
        // combo boxes. A control of another kind must not be added to this list.
        auto* Combo = static_cast<QComboBox*>(FView.Widget(Which));
        if (Watched == Combo) {
          RunHandler(FDialog, [this, Which] { FDialog.CmbxGenExit(Which); });
        }
      }
    }
  }

  // Both are plain references with no ownership. The view's destructor removes this filter from
  // the widgets, so no event arrives here once the view has begun to go.
  TDlgEditAddress& FDialog;
  TQtAddressEditView& FView;
};

}  // namespace

TQtAddressEditView::TQtAddressEditView(TDlgEditAddress& ADialog, QWidget* AParent)
    : TQtDialogWindowOf(&ADialog, AParent), FDialog(ADialog) {
  QDialog* W = Window();
  W->setObjectName(QStringLiteral("DlgEditAddress"));
  W->setWindowTitle(QStringLiteral("New Address Data"));

  LblOwnerName = Named(new QLabel, "LblOwnerName");
  QFont Bold = LblOwnerName->font();
  Bold.setBold(true);
  LblOwnerName->setFont(Bold);
  LblAddress = Named(new QLabel, "LblAddress");

  PnlEdit = Named(new QFrame, "PnlEdit");
  PnlEdit->setFrameShape(QFrame::StyledPanel);
  EdtUnitStreetNo = Named(new QLineEdit, "EdtUnitStreetNo");
  EdtStreetName = Named(new QLineEdit, "EdtStreetName");
  CmbxStreetAve = AddressCombo("CmbxStreetAve");
  CmbxStreetAve->setCompleter(nullptr);  // no auto-complete: the dialog completes
  CmbxAveStMod = AddressCombo("CmbxAveStMod");
  CmbxAveStMod->setCompleter(nullptr);
  CmbxSuburbPostCode = AddressCombo("CmbxSuburbPostCode");
  CmbxSuburbPostCode->lineEdit()->setPlaceholderText(QStringLiteral("Choose Suburb And Postcode"));
  CmbxSuburbPostCode->setToolTip(QStringLiteral("Choose Suburb And Postcode"));
  EdtAddressLocationName = Named(new QLineEdit, "EdtAddressLocationName");
  EdtAddressLocationName->setFocusPolicy(Qt::ClickFocus);  // no tab stop
  LblAddressLocationName = Named(
      new QLabel(QStringLiteral("Additional Street &Location (Eg Argus Mall)")), "LblLocation");
  // The buddy makes Alt+L move the focus to the edit although Tab passes it by. The resulting
  // FocusIn reaches the dialog just as a click does.
  LblAddressLocationName->setBuddy(EdtAddressLocationName);
  CmbxAddressAlt1 = AddressCombo("CmbxAddressAlt1");
  CmbxAddressAlt2 = AddressCombo("CmbxAddressAlt2");
  LblAddressAlt1 = Named(new QLabel, "LblAddressAlt1");
  LblAddressAlt2 = Named(new QLabel, "LblAddressAlt2");
  LblAddressAlt1->setBuddy(CmbxAddressAlt1);
  LblAddressAlt2->setBuddy(CmbxAddressAlt2);

  auto* EditGrid = new QGridLayout(PnlEdit);
  // An ampersand in the text marks the shortcut letter, and the buddy is the widget which that
  // shortcut focuses. A new caption needs a letter not yet used in the window, or the shortcut
  // becomes ambiguous.
  auto Caption = [](const char* Text, QWidget* Buddy) {
    auto* Label = new QLabel(QString::fromLatin1(Text));
    Label->setBuddy(Buddy);
    return Label;
  };
  EditGrid->addWidget(Caption("Street N&umber", EdtUnitStreetNo), 0, 0);
  EditGrid->addWidget(EdtUnitStreetNo, 0, 1);
  EditGrid->addWidget(Caption("Street &Name", EdtStreetName), 0, 2);
  EditGrid->addWidget(EdtStreetName, 0, 3);
  EditGrid->addWidget(Caption("Street &Type", CmbxStreetAve), 1, 0);
  EditGrid->addWidget(CmbxStreetAve, 1, 1);
  EditGrid->addWidget(Caption("Type &Plus", CmbxAveStMod), 1, 2);
  EditGrid->addWidget(CmbxAveStMod, 1, 3);
  EditGrid->addWidget(Caption("Su&burb", CmbxSuburbPostCode), 2, 0);
  EditGrid->addWidget(CmbxSuburbPostCode, 2, 1, 1, 3);
  EditGrid->addWidget(LblAddressLocationName, 3, 0, 1, 2);
  // With an alignment given, the edit keeps its own width instead of filling the two columns, so
  // the widths set by SetControlWidth show on screen.
  EditGrid->addWidget(EdtAddressLocationName, 3, 2, 1, 2, Qt::AlignLeft);
  EditGrid->addWidget(LblAddressAlt1, 4, 0);
  EditGrid->addWidget(CmbxAddressAlt1, 4, 1);
  EditGrid->addWidget(LblAddressAlt2, 4, 2);
  EditGrid->addWidget(CmbxAddressAlt2, 4, 3);
  // Spare width is shared 1 to 2 between the two input columns; the caption columns do not
  // stretch.
  EditGrid->setColumnStretch(1, 1);
  EditGrid->setColumnStretch(3, 2);

  PnlAddressFlash = Named(new QFrame, "PnlAddressFlash");
  BtnShowAddressLists = AddressButton("BtnShowAddressLists", QStringLiteral("Similar Addresses"));
  BtnThisStreet = AddressButton("BtnThisStreet", QStringLiteral("This &Street"));
  BtnThisAddress = AddressButton("BtnThisAddress", QStringLiteral("This &Address"));
  auto* FlashRow = new QHBoxLayout(PnlAddressFlash);
  FlashRow->setContentsMargins(6, 4, 6, 4);
  FlashRow->addWidget(BtnShowAddressLists);
  FlashRow->addWidget(BtnThisStreet);
  FlashRow->addWidget(BtnThisAddress);
  FlashRow->addStretch(1);

  AdvGrdSimilarAddress = Named(new UiWidgets::GridView, "AdvGrdSimilarAddress");
  AdvGrdSimilarAddress->setSelectionBehavior(QAbstractItemView::SelectRows);
  AdvGrdSimilarAddress->setSelectionMode(QAbstractItemView::SingleSelection);
  AdvGrdSimilarAddress->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AdvGrdSimilarAddress->setAlternatingRowColors(true);
  AdvGrdSimilarAddress->setMinimumHeight(140);
  AdvGrdSimilarAddress->SetHideEmptyColumns(true);
  AdvGrdSimilarAddress->SetFillWidth(true);
  LbxResidents = Named(new QListWidget, "LbxResidents");
  LbxResidents->setToolTip(QStringLiteral("Residing at this address"));
  LbxResidents->setFixedWidth(200);
  // The list and its caption sit in one panel so that both can be shown or hidden in a single
  // step.
  PnlResidents = Named(new QWidget, "PnlResidents");
  auto* ResidentsColumn = new QVBoxLayout(PnlResidents);
  ResidentsColumn->setContentsMargins(0, 0, 0, 0);
  ResidentsColumn->addWidget(new QLabel(QStringLiteral("Residing at this address")));
  ResidentsColumn->addWidget(LbxResidents, 1);
  auto* EditRow = new QHBoxLayout;
  EditRow->addWidget(PnlEdit, 1);
  EditRow->addWidget(PnlResidents);

  LblAltValue1Readonly = Named(new QLabel, "LblAltValue1Readonly");
  LblAltValue2Readonly = Named(new QLabel, "LblAltValue2Readonly");
  MMoNotes = Named(new QPlainTextEdit, "MMoNotes");
  MMoNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MMoNotes->setMinimumHeight(30);

  PnlBottom = Named(new QWidget, "PnlBottom");
  BtnNoFixedAddressCancel =
      AddressButton("BtnNoFixedAddressCancel", QStringLiteral("No Fixed Address"));
  BtnEraseAddress = AddressButton("BtnEraseAddress", QStringLiteral("Erase This Address"));
  OKBtn = AddressButton("OKBtn", QStringLiteral("OK"));
  OKBtn->setDefault(true);
  CancelBtn = AddressButton("CancelBtn", QStringLiteral("Cancel"));
  auto* BottomRow = new QHBoxLayout(PnlBottom);
  BottomRow->setContentsMargins(0, 0, 0, 0);
  BottomRow->addWidget(BtnNoFixedAddressCancel);
  BottomRow->addWidget(BtnEraseAddress);
  BottomRow->addStretch(1);
  BottomRow->addWidget(OKBtn);
  BottomRow->addWidget(CancelBtn);

  MainMenu = Named(new QMenuBar(W), "MainMenu");
  auto* Layout = new QVBoxLayout(W);
  Layout->setMenuBar(MainMenu);
  Layout->addWidget(LblOwnerName);
  Layout->addWidget(LblAddress);
  Layout->addLayout(EditRow);
  Layout->addWidget(LblAltValue1Readonly);
  Layout->addWidget(LblAltValue2Readonly);
  Layout->addWidget(new QLabel(QStringLiteral("Notes")));
  // The notes take the height the form has beyond their sized height, a little beside the
  // search grid while it shows and all of it while it does not: a larger form never stays
  // blank below them.
  Layout->addWidget(MMoNotes, 1);
  Layout->addWidget(PnlAddressFlash);
  // While both show, the notes and the grid share the height at about 1 to 4, as far as their
  // minimum heights allow. A hidden grid drops out of the layout and its share falls to the notes.
  Layout->addWidget(AdvGrdSimilarAddress, 4);
  Layout->addWidget(PnlBottom);
  W->resize(720, 560);

  // As the form starts: the search's buttons and grid wait for a search, the alternative
  // values for the lists that fill them.
  for (QWidget* Hidden : std::initializer_list<QWidget*>{
           BtnThisStreet, BtnThisAddress, AdvGrdSimilarAddress, CmbxAddressAlt1, CmbxAddressAlt2,
           LblAddressAlt1, LblAddressAlt2, LblAltValue1Readonly, LblAltValue2Readonly}) {
    // An explicit hide also makes Shown answer false before the window has ever been opened.
    Hidden->hide();
  }

  // Both alternative labels are still empty at this point, so their columns start with the
  // fallback captions until SetCaption supplies real ones.
  CaptionSimilarGrid();

  MatchingAddressTimer = new QTimer(W);
  MatchingAddressTimer->setObjectName(QStringLiteral("MatchingAddressTimer"));
  // The interval is only set here; the timer stays idle until the dialog calls SetFlashTimer.
  MatchingAddressTimer->setInterval(1000);

  // Widget looks controls up here with at(), so an enumerator left out throws std::out_of_range on
  // its first use. The residents entry is the list itself; Shows substitutes its panel where
  // visibility is concerned.
  FWidgets = {{TAddressControl::PnlEdit, PnlEdit},
              {TAddressControl::EdtUnitStreetNo, EdtUnitStreetNo},
              {TAddressControl::EdtStreetName, EdtStreetName},
              {TAddressControl::CmbxStreetAve, CmbxStreetAve},
              {TAddressControl::CmbxAveStMod, CmbxAveStMod},
              {TAddressControl::CmbxSuburbPostCode, CmbxSuburbPostCode},
              {TAddressControl::EdtAddressLocationName, EdtAddressLocationName},
              {TAddressControl::CmbxAddressAlt1, CmbxAddressAlt1},
              {TAddressControl::CmbxAddressAlt2, CmbxAddressAlt2},
              {TAddressControl::LblAddressAlt1, LblAddressAlt1},
              {TAddressControl::LblAddressAlt2, LblAddressAlt2},
              {TAddressControl::LblAltValue1Readonly, LblAltValue1Readonly},
              {TAddressControl::LblAltValue2Readonly, LblAltValue2Readonly},
              {TAddressControl::LblAddress, LblAddress},
              {TAddressControl::LblOwnerName, LblOwnerName},
              {TAddressControl::LbxResidents, LbxResidents},
              {TAddressControl::MMoNotes, MMoNotes},
              {TAddressControl::AdvGrdSimilarAddress, AdvGrdSimilarAddress},
              {TAddressControl::PnlAddressFlash, PnlAddressFlash},
              {TAddressControl::BtnShowAddressLists, BtnShowAddressLists},
              {TAddressControl::BtnThisStreet, BtnThisStreet},
              {TAddressControl::BtnThisAddress, BtnThisAddress},
              {TAddressControl::BtnNoFixedAddressCancel, BtnNoFixedAddressCancel},
              {TAddressControl::BtnEraseAddress, BtnEraseAddress},
              {TAddressControl::OKBtn, OKBtn},
              {TAddressControl::CancelBtn, CancelBtn}};

  // ---- The dialog's handlers ----------------------------------------------------------------
  TDlgEditAddress& D = ADialog;
  // Connected only after the widgets are built, so setting them up calls no handler. The lambdas
  // capture the dialog object itself through D, so they stay valid after the constructor returns.
  // The text signals fire for changes made by code as well as for typing.
  OnSignal(EdtUnitStreetNo, &QLineEdit::textChanged, D,
           [&D] { D.EdtAddressChange(TAddressControl::EdtUnitStreetNo); });
  OnSignal(EdtStreetName, &QLineEdit::textChanged, D,
           [&D] { D.EdtAddressChange(TAddressControl::EdtStreetName); });
  OnSignal(CmbxSuburbPostCode, &QComboBox::currentTextChanged, D,
           [&D] { D.EdtAddressChange(TAddressControl::CmbxSuburbPostCode); });
  OnSignal(BtnThisStreet, &QPushButton::clicked, D, [&D] { D.BtnThisStreetClick(); });
  OnSignal(BtnThisAddress, &QPushButton::clicked, D, [&D] { D.BtnThisAddressClick(); });
  OnSignal(BtnShowAddressLists, &QPushButton::clicked, D, [&D] { D.BtnShowAddressListsClick(); });
  OnSignal(BtnEraseAddress, &QPushButton::clicked, D, [&D] { D.BtnEraseAddressClick(); });
  OnSignal(BtnNoFixedAddressCancel, &QPushButton::clicked, D,
           [&D] { D.BtnNoFixedAddressCancelClick(); });
  OnSignal(MatchingAddressTimer, &QTimer::timeout, D, [&D] { D.FlashTimer(); });
  OnSignal(LbxResidents, &QListWidget::itemDoubleClicked, D, [&D] { D.LbxResidentsDblClick(); });
  QObject::connect(AdvGrdSimilarAddress, &QTableView::clicked, W, [&D](const QModelIndex& At) {
    // The handler takes the column first and the row second, the reverse of the order in Qt's
    // model calls.
    RunHandler(D, [&] { D.AdvGrdSimilarAddressClickCell(At.column(), At.row()); });
  });
  QObject::connect(
      AdvGrdSimilarAddress, &QTableView::doubleClicked, W, [&D](const QModelIndex& At) {
        RunHandler(D, [&] { D.AdvGrdSimilarAddressDblClickCell(At.column(), At.row()); });
      });
  QObject::connect(OKBtn, &QPushButton::clicked, W, &QDialog::accept);
  QObject::connect(CancelBtn, &QPushButton::clicked, W, &QDialog::reject);

  // The window is the parent and deletes the filter object; FEvents is kept so that the destructor
  // can remove the filter from the widgets.
  FEvents = new TAddressEvents(W, D, *this);
  for (QObject* Watched : std::initializer_list<QObject*>{
           EdtAddressLocationName, LblAddressLocationName, MMoNotes, EdtStreetName, CmbxStreetAve,
           CmbxSuburbPostCode, CmbxAddressAlt1, CmbxAddressAlt2}) {
    Watched->installEventFilter(FEvents);
  }
}

TQtAddressEditView::~TQtAddressEditView() {
  // The timer's and the filters' handlers reach the dialog: none may run while it goes.
  MatchingAddressTimer->stop();
  // The search goes through nested panels as well, and removing a filter that was never installed
  // does nothing. This has to happen here, in the derived destructor, while Window() can still be
  // used: a widget that loses the focus during destruction would otherwise call into the dialog.
  for (QWidget* Widget : Window()->findChildren<QWidget*>()) Widget->removeEventFilter(FEvents);
}

QWidget* TQtAddressEditView::Widget(TAddressControl Which) const { return FWidgets.at(Which); }

KVGeneralBaseForm::TComboControl* TQtAddressEditView::Control(TAddressControl Which) {
  // The result is null when the window's control for this widget is not a combo control, so
  // callers asking for another kind must check it.
  return dynamic_cast<KVGeneralBaseForm::TComboControl*>(Window()->ControlFor(Widget(Which)));
}

QWidget* TQtAddressEditView::Shows(TAddressControl Which) const {
  // The residents list is shown and hidden with its caption.
  return Which == TAddressControl::LbxResidents ? PnlResidents : Widget(Which);
}

// Asks isHidden and not isVisible, because a child of a window that is not open yet is never
// visible. A control thus counts as shown unless it was hidden itself, even before the window
// opens.
bool TQtAddressEditView::Shown(TAddressControl Which) const { return !Shows(Which)->isHidden(); }

void TQtAddressEditView::SetShown(TAddressControl Which, bool Visible) {
  Shows(Which)->setVisible(Visible);
}

void TQtAddressEditView::CaptionSimilarGrid() {
  // The grid's columns are the fields of the address key, in its order.
  const auto Alternative = [](const QLabel* Label, const char* Otherwise) {
    QString Text = Label->text();
    // Labels carry shortcut marks that a column header would print as they are. A label "&Lot "
    // gives the caption "Lot", while an empty or blank one gives the fallback.
    Text.remove(QLatin1Char('&'));
    return Text.trimmed().isEmpty() ? QString::fromLatin1(Otherwise) : Text.trimmed();
  };
  AdvGrdSimilarAddress->SetColumnCaptions(
      {QStringLiteral("Street"), QStringLiteral("Type"), QStringLiteral("Suburb"),
       QStringLiteral("Number"), QStringLiteral("Location"), QStringLiteral("Residents"),
       Alternative(LblAddressAlt1, "Alternative 1"), Alternative(LblAddressAlt2, "Alternative 2"),
       QStringLiteral("Notes")});
}

// Only buttons and labels have a caption; for other controls the call does nothing.
void TQtAddressEditView::SetCaption(TAddressControl Which, const UnicodeString& Caption) {
  QWidget* Target = Widget(Which);
  if (auto* Button = qobject_cast<QPushButton*>(Target)) {
    Button->setText(ToQString(Caption));
  } else if (auto* Label = qobject_cast<QLabel*>(Target)) {
    Label->setText(ToQString(Caption));
    // The grid headers repeat these two labels, so they are rebuilt after the label has its new
    // text.
    if (Which == TAddressControl::LblAddressAlt1 || Which == TAddressControl::LblAddressAlt2)
      CaptionSimilarGrid();
    // A read-only alternative value without a value takes no room.
    if (Which == TAddressControl::LblAltValue1Readonly ||
        Which == TAddressControl::LblAltValue2Readonly) {
      // Setting the caption also decides visibility, overriding an earlier SetShown: an empty text
      // hides the label and a later non-empty one shows it again.
      Label->setVisible(!Caption.empty());
    }
  }
}

// Text comes back with any shortcut ampersands still in it. Controls that are neither button nor
// label give an empty string.
UnicodeString TQtAddressEditView::Caption(TAddressControl Which) const {
  QWidget* Target = Widget(Which);
  if (auto* Button = qobject_cast<QPushButton*>(Target)) return FromQString(Button->text());
  if (auto* Label = qobject_cast<QLabel*>(Target)) return FromQString(Label->text());
  return {};
}

int TQtAddressEditView::ControlWidth(TAddressControl Which) const {
  // While collapsed, the edit is really wide enough for its invitation text. The remembered width
  // is returned instead, so that the dialog's own test for a collapsed edit still holds.
  if (Which == TAddressControl::EdtAddressLocationName && FLocationCollapsedTo > 0)
    return FLocationCollapsedTo;
  QWidget* Target = Widget(Which);
  // Before the window is laid out a widget has no width yet: its preferred one stands in.
  return Target->testAttribute(Qt::WA_Resized) || Target->isVisible() ? Target->width()
                                                                      : Target->sizeHint().width();
}

// There are three cases: a narrow location edit turns into a click target, another control given a
// narrow width is pinned to exactly that, and a width of 5 or more becomes a minimum that the
// layout may exceed.
void TQtAddressEditView::SetControlWidth(TAddressControl Which, int Width) {
  QWidget* Target = Widget(Which);
  const bool Location = Which == TAddressControl::EdtAddressLocationName;
  if (Width < CollapsedWidth && Location) {
    // Collapsed, but still a small edit that says what a click does.
    FLocationCollapsedTo = std::max(Width, 1);
    const QString Invite = QString::fromLatin1(CollapsedLocationText);
    EdtAddressLocationName->setPlaceholderText(Invite);
    EdtAddressLocationName->setToolTip(QStringLiteral("Click to add a location"));
    EdtAddressLocationName->setCursor(Qt::PointingHandCursor);
    // The width is measured from the invitation in the edit's current font, with 24 pixels added
    // so that the frame and margins do not cut the text off.
    EdtAddressLocationName->setFixedWidth(
        EdtAddressLocationName->fontMetrics().horizontalAdvance(Invite) + 24);
  } else if (Width < CollapsedWidth) {
    Target->setFixedWidth(Width);
  } else {
    if (Location) {
      FLocationCollapsedTo = 0;
      EdtAddressLocationName->setPlaceholderText(QString());
      EdtAddressLocationName->setToolTip(QString());
      EdtAddressLocationName->unsetCursor();
    }
    // An earlier setFixedWidth pinned both the minimum and the maximum. Both are released first,
    // since otherwise the old maximum would stay in force and the control could not grow again.
    Target->setMinimumWidth(0);
    Target->setMaximumWidth(QWIDGETSIZE_MAX);
    Target->setMinimumWidth(Width);
  }
}

int TQtAddressEditView::CaretPosition(TAddressControl Which) const {
  QWidget* Target = Widget(Which);
  if (auto* Edit = qobject_cast<QLineEdit*>(Target)) return Edit->cursorPosition();
  // A combo box has a line edit only while it is editable, hence the second test. Controls without
  // editable text report 0.
  if (auto* Combo = qobject_cast<QComboBox*>(Target); Combo && Combo->lineEdit()) {
    return Combo->lineEdit()->cursorPosition();
  }
  return 0;
}

// Replaces the text and then places the caret or selection, in that order because setting text
// moves the caret. The change signals run the dialog's handlers before the caret is placed, so the
// position given here is the one that lasts.
void TQtAddressEditView::SetEditText(TAddressControl Which, const UnicodeString& Text, int Start,
                                     int Length) {
  QWidget* Target = Widget(Which);
  QLineEdit* Edit = qobject_cast<QLineEdit*>(Target);
  if (auto* Combo = qobject_cast<QComboBox*>(Target)) {
    Combo->setEditText(ToQString(Text));
    Edit = Combo->lineEdit();
  } else if (Edit != nullptr && Edit->text() != ToQString(Text)) {
    // Reached only when the text differs, since setText would also clear the line edit's undo
    // history.
    Edit->setText(ToQString(Text));
  }
  if (Edit == nullptr) return;
  if (Length > 0) {
    // Lets a completed ending be typed over: with "Smith", start 2 and length 3, "ith" is selected
    // and the next key replaces it. A length of 0 only puts the caret at Start.
    Edit->setSelection(Start, Length);
  } else {
    Edit->setCursorPosition(Start);
  }
}

void TQtAddressEditView::SetFormCaption(const UnicodeString& Caption) {
  Window()->setWindowTitle(ToQString(Caption));
}

// Hands out the grid's own model by reference, so the dialog fills the rows directly; it is valid
// as long as the window exists.
UiSeam::GridModel& TQtAddressEditView::SimilarGrid() { return AdvGrdSimilarAddress->Grid(); }

void TQtAddressEditView::SelectGridRow(int Row) {
  // Selecting by code does not emit clicked, so the dialog's cell-click handler is not called from
  // here.
  AdvGrdSimilarAddress->selectRow(Row);
  AdvGrdSimilarAddress->scrollTo(AdvGrdSimilarAddress->model()->index(Row, 0));
}

void TQtAddressEditView::BringGridToFront() { AdvGrdSimilarAddress->raise(); }

void TQtAddressEditView::SetResidents(const std::vector<std::pair<UnicodeString, int>>& Residents) {
  LbxResidents->clear();
  for (const auto& [Name, Number] : Residents) {
    // Passing the list as parent appends the item and gives the list ownership; clear deletes it
    // on the next fill. Items keep the order of Residents, so ResidentIndex is also an index into
    // that vector.
    auto* Item = new QListWidgetItem(ToQString(Name), LbxResidents);
    Item->setData(Qt::UserRole, Number);
  }
}

int TQtAddressEditView::ResidentIndex() const {
  QListWidgetItem* Item = LbxResidents->currentItem();
  // A list can have a current item that is not selected. Only a selected one counts; otherwise the
  // result is -1.
  return Item != nullptr && Item->isSelected() ? LbxResidents->row(Item) : -1;
}

void TQtAddressEditView::SetFlashLime(bool Lime) {
  // The style names the panel, so the buttons inside keep their own look. An empty style sheet
  // brings the normal background back.
  PnlAddressFlash->setStyleSheet(Lime ? QString::fromLatin1(FlashOnStyle) : QString());
}

void TQtAddressEditView::SetFlashTimer(bool Running) {
  if (Running) {
    // Starting a running timer would begin its interval anew: calls arriving every 400 ms would
    // keep pushing the 1000 ms tick back and the panel would never flash.
    if (!MatchingAddressTimer->isActive()) MatchingAddressTimer->start();
  } else {
    MatchingAddressTimer->stop();
  }
}

void TQtAddressEditView::SetNotesReadOnly(bool ReadOnly) {
  MMoNotes->setReadOnly(ReadOnly);
  QPalette Colours = MMoNotes->palette();
  // Both colours are read from the window's palette, not the memo's, so switching back restores
  // the normal background even after the memo's own colour was changed.
  Colours.setColor(QPalette::Base, ReadOnly ? Window()->palette().color(QPalette::Button)
                                            : Window()->palette().color(QPalette::Base));
  MMoNotes->setPalette(Colours);
}

// The controller matters only until a highlighter exists; a later call with a different one
// changes nothing.
void TQtAddressEditView::StartNotesSpelling(KVSpelling::TAddictSpell* Controller) {
  // One highlighter per memo, however often the form is filled.
  if (FSpelling == nullptr) FSpelling = AttachLiveSpelling(MMoNotes, Controller);
}

DlgAddressEdt::TNotesMeasures TQtAddressEditView::NotesMeasures() const {
  DlgAddressEdt::TNotesMeasures Measures;
  // The font height is passed as a negative number: a height of 16 pixels becomes -16.
  Measures.FontHeight = -MMoNotes->fontMetrics().height();
  Measures.MemoTop = MMoNotes->mapTo(Window(), QPoint(0, 0)).y();
  // The layout's bottom margin is counted with the panel, so a panel of 32 and a margin of 9 give
  // 41. The top of the memo is in window coordinates, on the same scale.
  Measures.BottomPanelHeight = PnlBottom->height() + Window()->layout()->contentsMargins().bottom();
  // What is left is the title bar and borders; it is 0 as long as the window has no frame yet.
  Measures.FrameHeight = Window()->frameGeometry().height() - Window()->height();
  return Measures;
}

void TQtAddressEditView::SetNotesHeight(int Height) {
  // The height the form gives them at least; a larger form gives them more.
  MMoNotes->setMinimumHeight(Height);
}

void TQtAddressEditView::SetMenu(const DlgAddressEdt::TDialogMenu& Menu) {
  // Emptied first, so setting a menu again replaces the old one instead of adding to it.
  MainMenu->clear();
  for (const DlgAddressEdt::TDialogMenuHeader& Header : Menu.Headers()) {
    QMenu* Sub = MainMenu->addMenu(QString::fromStdString(Header.Caption));
    for (const DlgAddressEdt::TDialogMenuItem& Item : Header.Items) {
      QAction* Action = Sub->addAction(QString::fromStdString(Item.Caption));
      Action->setObjectName(QString::fromStdString(Item.Caption));
      // An item without a handler still appears in the menu, but choosing it does nothing.
      if (!Item.OnClick) continue;
      QObject::connect(Action, &QAction::triggered, Action,
                       [&D = FDialog, Run = Item.OnClick] { RunHandler(D, Run); });
    }
  }
}

void TQtAddressEditView::CloseWith(int ModalResult) {
  // Only mrOk accepts; any other result, not just a cancel, closes the window as rejected.
  Window()->done(ModalResult == KVGeneralBaseForm::mrOk ? QDialog::Accepted : QDialog::Rejected);
}

void RegisterQtAddressEditDialog() {
  // Registers two functions and creates nothing yet: one makes a view when a dialog needs it and
  // passes ownership to the caller, the other fetches the spelling controller at the time it is
  // called.
  DlgAddressEdt::RegisterAddressEditDialog(
      [](TDlgEditAddress& Dialog, KvDbGeneralBaseObjs::TKvBaseForm* AOwnerForm) {
        return std::make_unique<TQtAddressEditView>(Dialog, ParentWindowOf(AOwnerForm));
      },
      [] { return KVSpelling::GetGlobalLiveController(); });
}

}  // namespace BusinessWidgets
