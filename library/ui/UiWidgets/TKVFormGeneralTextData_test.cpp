#include "UiWidgets/TKVFormGeneralTextData.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "UiSeam/UiServices.h"
#include "UiWidgets/UiWidgetsTestSupport.h"

namespace UiWidgets {
namespace {

TEST(TKVFormGeneralTextData, AModelessViewFreesItselfWhenClosed) {
  UiSeam::InstallHeadlessUi();
  QPointer<TKVFormGeneralTextData> View = new TKVFormGeneralTextData;
  View->SetData(u"Object 12", u"", u"", u"", u"", u"", u"", u"text");
  View->show();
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
  Hidden.BtnCancel->click();
  EXPECT_FALSE(Hidden.isVisible());

  TKVFormGeneralTextData Kept;
  Kept.CloseAction = caNone;
  Kept.show();
  Kept.close();
  EXPECT_TRUE(Kept.isVisible());
  Kept.CloseAction = caHide;
}

TEST(TKVFormGeneralTextData, ExecuteIsTrueForOKAndFreesTheViewAfterwards) {
  UiSeam::InstallHeadlessUi();
  QPointer<TKVFormGeneralTextData> View = new TKVFormGeneralTextData;
  QTimer::singleShot(0, View, [View] { View->BtnOK->click(); });
  EXPECT_TRUE(View->Execute());
  ASSERT_FALSE(View.isNull());  // still readable by the caller
  Testing::RunPostedDeletes();
  EXPECT_TRUE(View.isNull());

  TKVFormGeneralTextData Kept;
  Kept.CloseAction = caHide;
  QTimer::singleShot(0, &Kept, [&Kept] { Kept.BtnCancel->click(); });
  EXPECT_FALSE(Kept.Execute());
}

TEST(TKVFormGeneralTextData, TheLabelPanelFitsTheLabelsInUse) {
  UiSeam::InstallHeadlessUi();
  TKVFormGeneralTextData View;
  View.CloseAction = caHide;
  View.SetData(u"Title only", u"", u"", u"", u"", u"", u"", u"the text");
  EXPECT_TRUE(View.PnlTop->isHidden());
  EXPECT_EQ(View.windowTitle(), QStringLiteral("Title only"));
  EXPECT_EQ(View.MmoData->toPlainText(), QStringLiteral("the text"));

  View.SetData(u"One", u"first", u"", u"", u"", u"", u"", u"");
  EXPECT_FALSE(View.PnlTop->isHidden());
  EXPECT_EQ(View.PnlTop->height(), View.Labels[1]->y() - 3);

  View.SetData(u"Six", u"", u"", u"", u"", u"", u"sixth", u"");
  EXPECT_EQ(View.PnlTop->height(), View.Labels[5]->y() + 2 * View.Labels[5]->height());

  const QString Family = View.MmoData->font().family();
  EXPECT_TRUE(Family == QStringLiteral("Courier New") ||
              Family == QFontDatabase::systemFont(QFontDatabase::FixedFont).family())
      << Family.toStdString();
}

TEST(TKVFormGeneralTextData, PictureOfAViewWithLabelsAndText) {
  UiSeam::InstallHeadlessUi();
  TKVFormGeneralTextData View;
  View.CloseAction = caHide;
  View.SetData(u"Object Text 1207", u"Class: TKvAddressObj", u"Index: 1207", u"Location: 40960",
               u"Allocation: 256", u"Version: 21900", u"Status: 0",
               u"Name      : SMITH, John\nStreet    : 12 High St\nSuburb    : NORTHCOTE\n"
               u"Postcode  : 3070\nPhone     : 03 9481 0000\n");
  View.resize(560, 320);
  View.show();
  EXPECT_FALSE(Testing::SaveScreenshot(View, QStringLiteral("text_view")).isEmpty());
}

}  // namespace
}  // namespace UiWidgets
