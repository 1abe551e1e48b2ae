/*
 * Lays out and runs the timed message window. CreateMessage converts the byte texts and calls the
 * tagged constructor, which wraps the message at a width taken from its byte length, counts the
 * lines and lets LayoutMessage place the rest. It then starts the timer and shows the window. Each
 * tick goes to FCountdown, and both its end and the Ok button lead to close(), which also frees
 * the window.
 */
#include "BusinessWidgets/TTKVShowMessageDlg.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include "KVDlgMessageDlg/MessageLayout.h"
#include "KVDlgMessageDlg/ShowTimedMessage.h"
#include "Platform/Exception.h"
#include "UiWidgets/Guarded.h"

namespace BusinessWidgets {

namespace {

// 11 pixels: the memo's lines then come to 14 pixels, the line height the layout counts on.
constexpr int cMemoFontPixels = 11;
constexpr int cButtonWidth = 75;
constexpr int cButtonHeight = 25;

QString FromBytes(const AnsiString& Bytes) {
  const std::string_view View = Bytes.View();
  // The size is passed explicitly, so a zero byte inside the text does not cut it short.
  return QString::fromUtf8(View.data(), static_cast<qsizetype>(View.size()));
}

}  // namespace

TTKVShowMessageDlg::TTKVShowMessageDlg(QWidget* AOwner) : QDialog(AOwner) {
  throw Platform::Exception("Illegal :: TTKVShowMessageDlg.Create");
}

// TMakeTag is private, which keeps outside code from choosing this constructor. MessageLength
// counts bytes, not characters: a letter of two UTF-8 bytes adds 2.
TTKVShowMessageDlg::TTKVShowMessageDlg(TMakeTag, const QString& Caption, const QString& Message,
                                       int MessageLength, int ShowForSeconds)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      FCountdown(ShowForSeconds) {
  setObjectName("TKVShowMessageDlg");
  // Closing deletes the object, so it has to be made with new, and a pointer kept by a caller may
  // go stale.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Caption);

  FReloadTimer = new QTimer(this);
  FReloadTimer->setInterval(1000);
  UiWidgets::ConnectGuarded(FReloadTimer, &QTimer::timeout, this, [this] { ReloadTimerTick(); });

  FMemo = new QTextEdit(this);
  FMemo->setObjectName("MmoMessage");
  FMemo->setReadOnly(true);
  FMemo->setFrameShape(QFrame::NoFrame);
  // With both bars off the viewport keeps its full width, on which the line count depends.
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FMemo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette MemoColours = FMemo->palette();
  MemoColours.setColor(QPalette::Base, palette().color(QPalette::Window));
  FMemo->setPalette(MemoColours);
  QFont MemoFont = FMemo->font();
  MemoFont.setPixelSize(cMemoFontPixels);
  FMemo->setFont(MemoFont);
  FMemo->document()->setDocumentMargin(1);
  QTextOption Centred(Qt::AlignHCenter);
  // A word longer than a line is broken inside, since there is no bar to scroll sideways to its
  // end.
  Centred.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  FMemo->document()->setDefaultTextOption(Centred);

  FBtnOk = new QPushButton("Ok", this);
  FBtnOk->setObjectName("BtnOk");
  UiWidgets::ConnectGuarded(FBtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });

  // The memo wraps the text at the window's width; the line count decides the rest.
  const int Width = KVDlgMessageDlg::MessageWidthFor(MessageLength);
  // The width must be final before the lines are counted; the height is provisional and is
  // replaced once the layout is known.
  FMemo->setGeometry(0, 0, Width, KVDlgMessageDlg::cDesignedMemoHeight);
  FMemo->setPlainText(Message);
  const int Lines = WrappedLineCount();
  const KVDlgMessageDlg::TMessageLayout Layout =
      KVDlgMessageDlg::LayoutMessage(Lines, Width, cButtonWidth, cButtonHeight);
  if (Layout.BlankLinesAtTop > 0) {
    // Each newline in front makes one empty line: a message of one line with BlankLinesAtTop at 3
    // fills four lines, the text last.
    FMemo->setPlainText(QString(Layout.BlankLinesAtTop, QChar('\n')) + Message);
  }
  FMemo->setGeometry(0, 0, Width, Layout.MemoHeight);
  FBtnOk->setGeometry(Layout.ButtonLeft, Layout.ButtonTop, cButtonWidth, cButtonHeight);
  setFixedSize(Width, Layout.ClientHeight);
  if (const QScreen* Screen = QGuiApplication::primaryScreen()) {
    const QRect Area = Screen->availableGeometry();
    // Centres within the area left free by task bars: 1920 pixels from left 0 and a width of 200
    // give x = 860. Without a screen the position is left to the system.
    move(Area.left() + (Area.width() - Width) / 2,
         Area.top() + (Area.height() - Layout.ClientHeight) / 2);
  }
}

TTKVShowMessageDlg* TTKVShowMessageDlg::CreateMessage(const AnsiString& ACaption,
                                                      const AnsiString& AMessage,
                                                      int AShowForSeconds) {
  auto* Window = new TTKVShowMessageDlg(TMakeTag{}, FromBytes(ACaption), FromBytes(AMessage),
                                        AMessage.Length(), AShowForSeconds);
  // The timer runs for 0 seconds too; whether a tick ends the window is up to FCountdown.
  Window->FReloadTimer->start();
  Window->show();
  return Window;
}

int TTKVShowMessageDlg::WrappedLineCount() const {
  QTextDocument* Document = FMemo->document();
  Document->setTextWidth(FMemo->viewport()->width());
  // An empty document still holds one empty block, which would count as a line; no text has to
  // count as 0.
  if (Document->isEmpty()) return 0;
  int Lines = 0;
  for (QTextBlock Block = Document->begin(); Block.isValid(); Block = Block.next()) {
    // Laying the document out fills each block's layout with its wrapped lines.
    Document->documentLayout()->blockBoundingRect(Block);
    Lines += Block.layout() != nullptr ? Block.layout()->lineCount() : 0;
  }
  return Lines;
}

QStringList TTKVShowMessageDlg::MemoLines() const {
  QStringList Lines;
  QTextDocument* Document = FMemo->document();
  for (QTextBlock Block = Document->begin(); Block.isValid(); Block = Block.next()) {
    const QTextLayout* Layout = Block.layout();
    if (Layout == nullptr || Layout->lineCount() == 0) {
      // A block that has not been laid out has no lines to split by, so its whole text stands as
      // one.
      Lines << Block.text();
      continue;
    }
    for (int I = 0; I < Layout->lineCount(); ++I) {
      const QTextLine Line = Layout->lineAt(I);
      // textStart counts from the start of the block, not of the document, hence the cut from the
      // block's own text.
      Lines << Block.text().mid(Line.textStart(), Line.textLength());
    }
  }
  return Lines;
}

void TTKVShowMessageDlg::ReloadTimerTick() {
  // close() only schedules the deletion, so this handler and the timer that called it can finish
  // before the window goes.
  if (FCountdown.Tick()) close();
}

void TTKVShowMessageDlg::BtnOkClick() { close(); }

void InstallTimedMessageWindows() {
  KVDlgMessageDlg::SetTimedMessageEntry(
      [](const AnsiString& ACaption, const AnsiString& AMessage, int AShowForSeconds) {
        // The returned pointer is dropped because the window frees itself.
        TTKVShowMessageDlg::CreateMessage(ACaption, AMessage, AShowForSeconds);
      });
}

}  // namespace BusinessWidgets
