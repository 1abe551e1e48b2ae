#include "Stowbench/Window/TFormStowbench.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "Rowmill/ArrayTypes.h"
#include "Sharevault/DbNames.h"
#include "Stowbench/Window/TCopyAndPackDb.h"
#include "Stowbench/Window/TFixRegisterListDlg.h"
#include "Stowbench/Window/TObjAnalyserForm.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/FixedFont.h"
#include "UiWidgets/GridView.h"
#include "UiWidgets/Guarded.h"
#include "UiWidgets/QtProgress.h"
#include "UiWidgets/QtText.h"
#include "UiWidgets/TArrayForm.h"
#include "UiWidgets/TDlgtVerifiyData.h"
#include "UiWidgets/TKVFormGeneralTextData.h"

namespace StowbenchWindow {
namespace {

using UiWidgets::ConnectGuarded;
using UiWidgets::ToQString;

// The lines every memo shows at least.
constexpr int MemoLines = 8;
// The room, in pixels, between a pane's label and the pane beside it.
constexpr int PaneGap = 8;

// The memo of a supplementary-index tab carries the tab's place in the reader's list.
const char* const SecIndexTabProperty = "SecIndexTab";

QString Joined(const Stowbench::TLines& Lines) {
  QString Text;
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    if (I > 0) Text += QLatin1Char('\n');
    Text += ToQString(Lines[I]);
  }
  return Text;
}

QPushButton* NewButton(const char* Name, const char* Caption) {
  auto* Button = new QPushButton(QString::fromLatin1(Caption));
  Button->setObjectName(QString::fromLatin1(Name));
  return Button;
}

}  // namespace

TFormStowbench::TFormStowbench(QWidget* Parent)
    : QMainWindow(Parent),
      BtnOpenDb(NewButton("BtnOpenDb", "Open New Db")),
      BtnBackUp(NewButton("BtnBackUp", "Create a BackUp")),
      BtnPackDb(NewButton("BtnPackDb", "Pack Database")),
      BtnPrimeIndexReBuild(NewButton("BtnPrimeIndexReBuild", "Prime Index ReBuild")),
      BtnRegisterRepair(NewButton("BtnRegisterRepair", "Repair Register")),
      BtnViewAllocTable(NewButton("BtnViewAllocTable", "Alloc Table")),
      BtnViewLog(NewButton("BtnViewLog", "View Log")) {
  setObjectName(QStringLiteral("FormStowbench"));
  setWindowTitle(QStringLiteral("FormStowbench"));

  auto* Central = new QWidget;
  auto* Layout = new QVBoxLayout(Central);
  Layout->setContentsMargins(4, 4, 4, 4);
  auto* Buttons = new QHBoxLayout;
  for (QPushButton* Button : {BtnOpenDb, BtnBackUp, BtnPackDb, BtnPrimeIndexReBuild,
                              BtnRegisterRepair, BtnViewAllocTable, BtnViewLog})
    Buttons->addWidget(Button);
  Buttons->addStretch();
  Layout->addLayout(Buttons);

  Panel1 = new QWidget;
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* PanelLayout = new QVBoxLayout(Panel1);
  PanelLayout->setContentsMargins(0, 0, 0, 0);
  Splitter1 = new QSplitter(Qt::Horizontal);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  auto AddPane = [this](QLabel*& Label, const char* Name, const char* Caption,
                        QPlainTextEdit*& Memo, const char* MemoName) {
    auto* Pane = new QWidget;
    auto* PaneLayout = new QVBoxLayout(Pane);
    // A gap after each pane's label, so that a long one never runs into the next pane's.
    PaneLayout->setContentsMargins(0, 0, Splitter1->count() == 0 ? PaneGap : 0, 0);
    PaneLayout->setSpacing(2);
    Label = new QLabel(QString::fromLatin1(Caption));
    Label->setObjectName(QString::fromLatin1(Name));
    Memo = NewMemo(nullptr);
    Memo->setObjectName(QString::fromLatin1(MemoName));
    PaneLayout->addWidget(Label);
    PaneLayout->addWidget(Memo, 1);
    Splitter1->addWidget(Pane);
  };
  AddPane(LblPrimeIndex, "LblPrimeIndex", "Prime Index", MmoIndex, "MmoIndex");
  AddPane(LblDataLocation, "LblDataLocation", "Data Location", mmoDBase, "mmoDBase");
  Splitter1->setStretchFactor(0, 2);
  Splitter1->setStretchFactor(1, 3);
  PanelLayout->addWidget(Splitter1);

  // No page until a database is open: each open fills it with the tabs of that database.
  PgCntOtherIndexs = new QTabWidget;
  PgCntOtherIndexs->setObjectName(QStringLiteral("PgCntOtherIndexs"));
  PgCntOtherIndexs->setFont(UiWidgets::FixedFont());

  auto* OtherPane = new QWidget;
  auto* OtherLayout = new QVBoxLayout(OtherPane);
  OtherLayout->setContentsMargins(0, 0, 0, 0);
  OtherLayout->setSpacing(2);
  LblOtherIndexs = new QLabel(QStringLiteral("Supplementary Indexes, Locks and Errors"));
  LblOtherIndexs->setObjectName(QStringLiteral("LblOtherIndexs"));
  OtherLayout->addWidget(LblOtherIndexs);
  OtherLayout->addWidget(PgCntOtherIndexs, 1);

  auto* Vertical = new QSplitter(Qt::Vertical);
  Vertical->setChildrenCollapsible(false);
  Vertical->addWidget(Panel1);
  Vertical->addWidget(OtherPane);
  Vertical->setStretchFactor(0, 3);
  Vertical->setStretchFactor(1, 2);
  Layout->addWidget(Vertical, 1);
  // The window is never smaller than its layout needs (every button's caption in full): a
  // stored size below that grows to it. A first start, with no size stored, takes two thirds
  // of its screen (UseFirstStartSize).
  setCentralWidget(Central);

  QMenu* View1 = menuBar()->addMenu(QStringLiteral("View"));
  View1->setObjectName(QStringLiteral("view1"));
  ObjectbyId1 = View1->addAction(QStringLiteral("Object by Id"));
  ObjectbyId1->setObjectName(QStringLiteral("ObjectbyId1"));
  ObjectbyLocation1 = View1->addAction(QStringLiteral("Object by Location"));
  ObjectbyLocation1->setObjectName(QStringLiteral("ObjectbyLocation1"));
  resize(705, 548);

  FController = std::make_unique<Stowbench::TStowbenchController>(*this);
  Stowbench::TStowbenchController* C = FController.get();
  ConnectGuarded(BtnOpenDb, &QPushButton::clicked, this, [C] { C->BtnOpenDbClick(); });
  ConnectGuarded(BtnBackUp, &QPushButton::clicked, this, [C] { C->BtnBackUpClick(); });
  ConnectGuarded(BtnPackDb, &QPushButton::clicked, this, [C] { C->BtnPackDbClick(); });
  ConnectGuarded(BtnRegisterRepair, &QPushButton::clicked, this,
                 [C] { C->BtnRegisterRepairClick(); });
  ConnectGuarded(BtnPrimeIndexReBuild, &QPushButton::clicked, this,
                 [C] { C->BtnPrimeIndexReBuildClick(); });
  ConnectGuarded(BtnViewAllocTable, &QPushButton::clicked, this,
                 [C] { C->BtnViewAllocTableClick(); });
  ConnectGuarded(BtnViewLog, &QPushButton::clicked, this, [C] { C->BtnViewLogClick(); });
  ConnectGuarded(ObjectbyId1, &QAction::triggered, this, [C] { C->ObjectbyId1Click(); });
  ConnectGuarded(ObjectbyLocation1, &QAction::triggered, this,
                 [C] { C->ObjectbyLocation1Click(); });
}

TFormStowbench::~TFormStowbench() = default;

QPlainTextEdit* TFormStowbench::NewMemo(QWidget* Parent) const {
  auto* Memo = new QPlainTextEdit(Parent);
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setFont(UiWidgets::FixedFont());
  // Room for a few lines at the smallest size the window takes.
  Memo->setMinimumHeight(MemoLines * QFontMetrics(Memo->font()).lineSpacing());
  return Memo;
}

void TFormStowbench::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (!Event->spontaneous()) UiSeam::runGuarded([this] { FController->FormShow(); });
}

void TFormStowbench::closeEvent(QCloseEvent* Event) {
  UiSeam::runGuarded([this] { FController->FormClose(); });
  QMainWindow::closeEvent(Event);
}

bool TFormStowbench::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonDblClick) {
    auto* Memo = qobject_cast<QPlainTextEdit*>(Watched->parent());
    if (Memo && Memo->property(SecIndexTabProperty).isValid()) {
      const auto Tab = Memo->property(SecIndexTabProperty).toULongLong();
      const QPoint At = static_cast<QMouseEvent*>(Event)->position().toPoint();
      const int Line = Memo->cursorForPosition(At).blockNumber();
      UiSeam::runGuarded([this, Tab, Line] {
        FController->MemoSecIndexDblClick(static_cast<std::size_t>(Tab),
                                          static_cast<std::size_t>(Line));
      });
      return true;
    }
  }
  return QMainWindow::eventFilter(Watched, Event);
}

Stowbench::TFormPlace TFormStowbench::Place() {
  return Stowbench::TFormPlace{pos().y(), pos().x(), width(), height()};
}

void TFormStowbench::SetPlace(const Stowbench::TFormPlace& Place) {
  move(Place.Left, Place.Top);
  resize(Place.Width, Place.Height);
}

void TFormStowbench::UseFirstStartSize() {
  const QScreen* Screen = screen();
  if (Screen == nullptr) return;
  resize(FirstStartSize(Screen->availableGeometry().size(), minimumSizeHint()));
}

QSize TFormStowbench::FirstStartSize(const QSize& Available, const QSize& Minimum) {
  return QSize(Available.width() * 2 / 3, Available.height() * 2 / 3).expandedTo(Minimum);
}

void TFormStowbench::SetPanelVisible(bool Visible) { Panel1->setVisible(Visible); }

void TFormStowbench::SetDataMemoVisible(bool Visible) { mmoDBase->setVisible(Visible); }

void TFormStowbench::ShowReader(const Stowbench::TStowbenchReader& Reader) {
  MmoIndex->setPlainText(Joined(Reader.IndexLines()));
  mmoDBase->setPlainText(Joined(Reader.DataLines()));
  LblPrimeIndex->setText(ToQString(Reader.PrimeIndexLabel()));
  const Bytewell::AnsiString DataFile = Sharevault::ResolveDbFile(Reader.BaseName() + ".VDB");
  setWindowTitle(QStringLiteral("FormStowbench - ") +
                 ToQString(Sharevault::ToPlatformName(DataFile)));
  FitMemos();
  while (PgCntOtherIndexs->count() > 0) {
    QWidget* Page = PgCntOtherIndexs->widget(0);
    PgCntOtherIndexs->removeTab(0);
    delete Page;
  }
  // The tabs in the order the steps of an open add them: the scan's errors, the
  // supplementary indexes, the lock holders.
  auto AddTab = [this](const Platform::UnicodeString& Caption, const Stowbench::TLines& Lines) {
    QPlainTextEdit* Memo = NewMemo(nullptr);
    Memo->setObjectName(ToQString(Caption));
    Memo->setPlainText(Joined(Lines));
    PgCntOtherIndexs->addTab(Memo, ToQString(Caption));
    return Memo;
  };
  if (Reader.ErrorLines()) AddTab(u"Errors", *Reader.ErrorLines());
  const std::vector<Stowbench::TTextTab>& SecTabs = Reader.SecIndexTabs();
  for (std::size_t I = 0; I < SecTabs.size(); ++I) {
    QPlainTextEdit* Memo = AddTab(SecTabs[I].Caption, SecTabs[I].Lines);
    Memo->setProperty(SecIndexTabProperty, QVariant::fromValue<qulonglong>(I));
    Memo->viewport()->installEventFilter(this);
  }
  for (const Stowbench::TTextTab& Tab : Reader.LockTabs()) AddTab(Tab.Caption, Tab.Lines);
}

int TFormStowbench::WidthOfLines(const QPlainTextEdit& Memo) {
  const QFontMetrics Metrics(Memo.font());
  int Longest = 0;
  for (QTextBlock Line = Memo.document()->begin(); Line.isValid(); Line = Line.next())
    Longest = std::max(Longest, Metrics.horizontalAdvance(Line.text()));
  // Around the text: the frame and a vertical scroll bar (shown or not: a longer list shows
  // one), the document's margins, and a character's room for the cursor.
  const int Margins = 2 * Memo.frameWidth() + Memo.verticalScrollBar()->sizeHint().width() +
                      2 * static_cast<int>(Memo.document()->documentMargin()) +
                      Metrics.averageCharWidth();
  return Longest + Margins;
}

void TFormStowbench::FitMemos() {
  // The data memo's lines end in the class names, the index memo's in the record's date (a
  // locked record's line is the longest): the data memo gets the width of its longest line (a
  // third to two thirds of the panel), the index memo the rest, and at least its own longest
  // line wherever the panel holds both.
  const int IndexWidth = WidthOfLines(*MmoIndex);
  const int DataWidth = WidthOfLines(*mmoDBase);
  const int Total = Splitter1->width() - Splitter1->handleWidth();
  int Data = std::clamp(DataWidth, Total / 3, Total * 2 / 3);
  if (Total - Data < IndexWidth && IndexWidth + DataWidth <= Total) Data = Total - IndexWidth;
  Splitter1->setSizes({Total - Data, Data});
}

std::unique_ptr<UiSeam::Progress> TFormStowbench::NewProgress() {
  return std::make_unique<UiWidgets::QtProgress>(this);
}

bool TFormStowbench::AskNumber(const Platform::UnicodeString& Caption,
                               const Platform::UnicodeString& Label,
                               Platform::UnicodeString& Entry) {
  UiWidgets::TDlgtVerifiyData Dialog(this);
  Dialog.SetData(UiSeam::dtInteger, u"", Caption, Label);
  if (!Dialog.Execute()) return false;
  Entry = Dialog.DataTxt();
  return true;
}

void TFormStowbench::ShowAllocTable(const Stowbench::TAllocTableView& Table) {
  std::vector<Rowmill::TArrayofInteger> Rows;
  for (const Stowbench::TSizeGroupRow& Row : Table.Rows) {
    std::vector<std::int32_t> Cells;
    // Counts of blocks and block lengths fit 32 bits: a block length is a 32-bit word and a
    // data file of 2^31 blocks would hold 32 GiB of headers alone.
    for (std::int64_t Value : Row) Cells.push_back(static_cast<std::int32_t>(Value));
    Rows.emplace_back(std::move(Cells));
  }
  LastAllocTable = UiWidgets::TArrayForm::CreatewithData(
      this, Table.Caption, Rowmill::TTwoDArrayofInteger(std::move(Rows)),
      Bytewell::AnsiString(std::string_view(Platform::UnicodeToUtf8(Table.Header))),
      Table.HeaderSep);
  // The grid has a header row, so the totals row is row number Rows.size().
  if (!Table.Rows.empty()) {
    LastAllocTable->AdvStringGrid1->Grid().SetCell(0, static_cast<int>(Table.Rows.size()),
                                                   Table.TotalsLabel);
  }
}

void TFormStowbench::ShowTextView(const Stowbench::TObjectTextView& View) {
  // Owned by nobody: the view frees itself when closed.
  auto* Form = new UiWidgets::TKVFormGeneralTextData(nullptr);
  Platform::UnicodeString Labels[6];
  for (std::size_t I = 0; I < View.Labels.size() && I < 6; ++I) Labels[I] = View.Labels[I];
  Form->SetData(View.Title, Labels[0], Labels[1], Labels[2], Labels[3], Labels[4], Labels[5],
                View.Text);
  Form->show();
  LastTextView = Form;
}

void TFormStowbench::ShowObjectText(const Stowbench::TObjectTextView& View) { ShowTextView(View); }

void TFormStowbench::ShowObjectData(const Stowbench::TObjectAtLocation& Object) {
  LastAnalyser = TObjAnalyserForm::ShowObjectData(Object, FController->Reader().RegisterList());
}

bool TFormStowbench::ExecutePack(Stowbench::TPackDatabase& Pack) {
  TCopyAndPackDb Dialog(this, Pack);
  return Dialog.Execute();
}

bool TFormStowbench::ExecuteRegisterRepair(Stowbench::TRegisterListRepair& Repair) {
  TFixRegisterListDlg Dialog(this, Repair);
  return Dialog.Execute();
}

}  // namespace StowbenchWindow
