/*
 * Tests the text view's lifetime, modal answers and label panel. Windows meant to free themselves
 * are made with new and watched by a QPointer, which turns null when the object is destroyed;
 * posted deletions are run by hand so that this can be seen at a fixed point. Windows on the stack
 * switch to another close action first, because the default would delete them. The last test
 * builds a sample record and saves a picture of it.
 */
#include "UiWidgets/TKVFormGeneralTextData.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Platform/PlatformText.h"
#include "Textloom/ByteRenderings.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/UiWidgetsTestSupport.h"

namespace UiWidgets {
namespace {

TEST(TKVFormGeneralTextData, AModelessViewFreesItselfWhenClosed) {
  UiSeam::InstallHeadlessUi();
  QPointer<TKVFormGeneralTextData> View = new TKVFormGeneralTextData;
  View->SetData(u"Object 12", u"", u"", u"", u"", u"", u"", u"text");
  View->show();
  // Outside Execute the OK button only closes the window, so this takes the same path as the plain
  // close() below.
  View->BtnOK->click();
  Testing::RunPostedDeletes();
  EXPECT_TRUE(View.isNull());

  QPointer<TKVFormGeneralTextData> Closed = new TKVFormGeneralTextData;
  Closed->show();
  Closed->close();
  Testing::RunPostedDeletes();
  EXPECT_TRUE(Closed.isNull());
}

TEST(TKVFormGeneralTextData, OtherCloseActionsKeepTheWindow) {
  UiSeam::InstallHeadlessUi();
  TKVFormGeneralTextData Hidden;
  Hidden.CloseAction = caHide;
  Hidden.show();
  // Cancel goes through the close event as well, where caHide turns deletion off.
  Hidden.BtnCancel->click();
  EXPECT_FALSE(Hidden.isVisible());

  TKVFormGeneralTextData Kept;
  Kept.CloseAction = caNone;
  Kept.show();
  Kept.close();
  // The refused close event leaves the window on screen.
  EXPECT_TRUE(Kept.isVisible());
  Kept.CloseAction = caHide;
}

TEST(TKVFormGeneralTextData, ExecuteIsTrueForOKAndFreesTheViewAfterwards) {
  UiSeam::InstallHeadlessUi();
  QPointer<TKVFormGeneralTextData> View = new TKVFormGeneralTextData;
  // The click is queued before Execute and delivered by its modal loop; without it the call would
  // not return.
  QTimer::singleShot(0, View, [View] { View->BtnOK->click(); });
  EXPECT_TRUE(View->Execute());
  ASSERT_FALSE(View.isNull());  // still readable by the caller
  Testing::RunPostedDeletes();
  EXPECT_TRUE(View.isNull());

  TKVFormGeneralTextData Kept;
  // Without this Execute would post a deletion for an object on the stack.
  Kept.CloseAction = caHide;
  QTimer::singleShot(0, &Kept, [&Kept] { Kept.BtnCancel->click(); });
  EXPECT_FALSE(Kept.Execute());
}

TEST(TKVFormGeneralTextData, TheLabelPanelFitsTheLabelsInUse) {
  UiSeam::InstallHeadlessUi();
  TKVFormGeneralTextData View;
  View.CloseAction = caHide;
  View.SetData(u"Title only", u"", u"", u"", u"", u"", u"", u"the text");
  // The view itself is never shown here, so isVisible would be false for any child. isHidden tells
  // whether the panel was hidden explicitly.
  EXPECT_TRUE(View.PnlTop->isHidden());
  EXPECT_EQ(View.windowTitle(), QStringLiteral("Title only"));
  EXPECT_EQ(View.MmoData->toPlainText(), QStringLiteral("the text"));

  View.SetData(u"One", u"first", u"", u"", u"", u"", u"", u"");
  EXPECT_FALSE(View.PnlTop->isHidden());
  // Only the first row is used, so the panel ends 3 pixels above the second label: 21 - 3 = 18.
  EXPECT_EQ(View.PnlTop->height(), View.Labels[1]->y() - 3);

  View.SetData(u"Six", u"", u"", u"", u"", u"", u"sixth", u"");
  // Label6 stands in the lowest row, and one used label there is enough for the full height: 55 +
  // 2 * 15 = 85.
  EXPECT_EQ(View.PnlTop->height(), View.Labels[5]->y() + 2 * View.Labels[5]->height());

  const QString Family = View.MmoData->font().family();
  // Either family passes, since Courier New is not installed on every system.
  EXPECT_TRUE(Family == QStringLiteral("Courier New") ||
              Family == QFontDatabase::systemFont(QFontDatabase::FixedFont).family())
      << Family.toStdString();
}

TEST(TKVFormGeneralTextData, PictureOfAViewWithLabelsAndText) {
  // What the maintenance program shows of a stored record: its key, block and class in the
  // labels; its bytes as readable text, then as hex.
  UiSeam::InstallHeadlessUi();
  TKVFormGeneralTextData View;
  View.CloseAction = caHide;
  using namespace std::string_literals;
  // Each field is a four-byte length, low byte first, and then its text: 5 for "JONES", 5 for
  // "Alice", 12 for "03 9481 0000". The texts are separate literals because a hex escape takes in
  // all the hex digits after it, and would swallow the "A" of "Alice". The s suffix keeps the zero
  // bytes; a plain C string would end at the first. With the filler the record is 34 + 24 + 8 = 66
  // bytes.
  const std::string Bytes =
      "\x05\x00\x00\x00"
      "JONES"
      "\x05\x00\x00\x00"
      "Alice"
      "\x0c\x00\x00\x00"
      "03 9481 0000"s +
      std::string(24, 'A') + std::string(8, '\0');
  // The view carries the length, so the embedded zeros do not cut the data short.
  const Bytewell::AnsiString Data{std::string_view(Bytes)};
  const Platform::UnicodeString Text =
      Platform::Utf8ToUnicode(Textloom::BytesAsReadableText(Data).ToStdString() + "\r\n\r\n" +
                              Textloom::BytesAsDottedHex(Data).ToStdString());
  View.SetData(u"Object Data JONES Alice", u"JONES Alice", u"Allocation::100", u"Location 40976",
               u"Object Type=3::TKVDbName", u"Index::1207", u"Version::21900", Text);
  View.resize(560, 320);
  View.show();
  EXPECT_FALSE(Testing::SaveScreenshot(View, QStringLiteral("text_view")).isEmpty());
}

}  // namespace
}  // namespace UiWidgets
