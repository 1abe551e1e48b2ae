#include "UiSeam/UiServices.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace UiSeam {
namespace {

TEST(ScriptedMessageBox, AnswersTheScriptThenDeclinesAndRecordsEveryQuestion) {
  ScriptedMessageBox Box;
  Box.Answer(idYes);
  EXPECT_EQ(Box.Show(u"Cap", u"Really?", mtConfirmation, {mbYes, mbNo}), idYes);
  // With the script used up, the box answers with the mildest button on offer: Cancel before No,
  // and OK when it stands alone.
  struct TCase {
    TMsgDlgButtons Buttons;
    int Declined;
  } Cases[] = {
      {{mbYes, mbNo, mbCancel}, idCancel},
      {{mbOK, mbCancel}, idCancel},
      {{mbYes, mbNo}, idNo},
      {{mbOK}, idOK},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(Box.Show(u"", u"q", mtWarning, Case.Buttons), Case.Declined);
  // One scripted question and four declined ones make five.
  ASSERT_EQ(Box.Asked().size(), 5u);
  EXPECT_EQ(Box.Asked()[0].Caption, u"Cap");
  EXPECT_EQ(Box.Asked()[0].Text, u"Really?");
  EXPECT_EQ(Box.Asked()[0].Type, mtConfirmation);
  // The buttons compare as a set: they were asked as Yes, No and match No, Yes.
  EXPECT_TRUE(Box.Asked()[0].Buttons == (TMsgDlgButtons{mbNo, mbYes}));
}

TEST(runGuarded, AnExceptionBecomesOneErrorMessageAndGoesNoFurther) {
  THeadlessUi Fakes = InstallHeadlessUi();
  // Set after the install, since the title belongs to the record and a new record starts with its
  // default.
  Ui().ApplicationTitle = u"Tool";

  EXPECT_FALSE(runGuarded([] { throw Platform::Exception("Entry must be an Integer"); }));
  ASSERT_EQ(Fakes.Messages->Asked().size(), 1u);
  const TAskedMessage& Shown = Fakes.Messages->Asked()[0];
  EXPECT_EQ(Shown.Caption, u"Tool");
  EXPECT_EQ(Shown.Text, u"Entry must be an Integer");
  EXPECT_EQ(Shown.Type, mtError);
  EXPECT_TRUE(Shown.Buttons == TMsgDlgButtons{mbOK});

  // The two bytes c3 a9 are the UTF-8 form of U+00E9, so this checks that what() is decoded as
  // UTF-8. The thrown int below is no std::exception and gets the fixed text.
  EXPECT_FALSE(runGuarded([] { throw std::runtime_error("caf\xc3\xa9"); }));
  EXPECT_FALSE(runGuarded([] { throw 42; }));
  int Ran = 0;
  EXPECT_TRUE(runGuarded([&Ran] { ++Ran; }));
  EXPECT_EQ(Ran, 1);
  // Three failures leave three texts; the action that ended normally added none.
  EXPECT_EQ(Fakes.Messages->Texts(),
            (std::vector<UnicodeString>{u"Entry must be an Integer", u"caf\u00e9",
                                        u"Unknown exception"}));
}

TEST(runGuarded, AMessageBoxThatFailsIsSwallowedToo) {
  struct TBrokenBox : MessageBox {
    int Show(const UnicodeString&, const UnicodeString&, TMsgDlgType, TMsgDlgButtons) override {
      throw std::runtime_error("no display");
    }
  };
  // Makes showing the first exception raise a second one, which must not get out of the noexcept
  // guard either.
  Ui().Messages = std::make_unique<TBrokenBox>();
  EXPECT_FALSE(runGuarded([] { throw std::runtime_error("first"); }));
}

TEST(EventPump, ANestedPumpDoesNothing) {
  CountingEventPump Pump;
  // Starts as true so that false afterwards proves the hook ran and its nested call was refused.
  bool NestedAnswer = true;
  Pump.SetHook([&] { NestedAnswer = Pump.ProcessMessages(); });
  EXPECT_TRUE(Pump.ProcessMessages());
  EXPECT_FALSE(NestedAnswer);
  // The refused nested call is not counted.
  EXPECT_EQ(Pump.Pumps(), 1);
  EXPECT_FALSE(Pump.Pumping());

  // An event that raises leaves the pump usable.
  Pump.SetHook([] { throw std::runtime_error("handler"); });
  EXPECT_THROW(Pump.ProcessMessages(), std::runtime_error);
  EXPECT_FALSE(Pump.Pumping());
  // The hook is emptied so that the next pump can end normally.
  Pump.SetHook({});
  EXPECT_TRUE(Pump.ProcessMessages());
}

TEST(TBusyScope, NestsAndRestoresAlsoWhenWorkRaises) {
  THeadlessUi Fakes = InstallHeadlessUi();
  try {
    // Both scopes live inside the try block, so unwinding destroys them before the handler runs
    // and the depth is back at 0 below.
    TBusyScope Outer;
    TBusyScope Inner;
    EXPECT_EQ(Fakes.Cursor->Depth(), 2);
    throw std::runtime_error("work failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Fakes.Cursor->Depth(), 0);
  // The deepest level is kept after the scopes have gone.
  EXPECT_EQ(Fakes.Cursor->Deepest(), 2);
}

TEST(MemorySettings, ReadsBackWhatWasWrittenAndDefaultsTheRest) {
  MemorySettings Store;
  Store.WriteString(u"Main", u"DbaseDir", u"/data");
  Store.WriteInteger(u"Main", u"Top", -12);
  Store.WriteBool(u"Main", u"Max", true);
  Store.WriteString(u"Main", u"Bad", u"12x");
  // The same name in another section must stay apart from Main's and outlive the erasing of Main.
  Store.WriteString(u"Other", u"Top", u"5");

  EXPECT_EQ(Store.ReadString(u"Main", u"DbaseDir", u""), u"/data");
  EXPECT_EQ(Store.ReadInteger(u"Main", u"Top", 0), -12);
  EXPECT_TRUE(Store.ReadBool(u"Main", u"Max", false));
  // The value exists but is not a decimal integer, so the default comes from the conversion; the
  // next check gets its default because the value is missing.
  EXPECT_EQ(Store.ReadInteger(u"Main", u"Bad", 7), 7);
  EXPECT_EQ(Store.ReadInteger(u"Main", u"Missing", 9), 9);
  EXPECT_TRUE(Store.ReadBool(u"Main", u"Missing", true));

  Store.DeleteKey(u"Main", u"Top");
  EXPECT_FALSE(Store.ValueExists(u"Main", u"Top"));
  Store.EraseSection(u"Main");
  EXPECT_FALSE(Store.ValueExists(u"Main", u"DbaseDir"));
  EXPECT_TRUE(Store.ValueExists(u"Other", u"Top"));
}

TEST(ScriptedFileDialogs, AnswersInOrderThenCancels) {
  ScriptedFileDialogs Dialogs;
  Dialogs.Answer(u"/tmp/a.VDB");
  // An empty answer is a scripted cancel. The third request below finds no answer left and cancels
  // too.
  Dialogs.Answer(std::nullopt);
  UnicodeString Chosen = u"unchanged";
  EXPECT_TRUE(Dialogs.OpenFile({u"Open", u"/tmp", u"", u"Db|*.vdb"}, Chosen));
  EXPECT_EQ(Chosen, u"/tmp/a.VDB");
  // Reset so that the check after both cancels proves that neither wrote to Chosen.
  Chosen = u"unchanged";
  EXPECT_FALSE(Dialogs.SaveFile({u"Save", u"", u"", u""}, Chosen));
  EXPECT_FALSE(Dialogs.OpenFile({u"Again", u"", u"", u""}, Chosen));
  EXPECT_EQ(Chosen, u"unchanged");
  ASSERT_EQ(Dialogs.Requests().size(), 3u);
  EXPECT_EQ(Dialogs.Requests()[0].Filter, u"Db|*.vdb");
}

TEST(UiServices, ReplacingHandsBackThePreviousServices) {
  THeadlessUi First = InstallHeadlessUi();
  std::unique_ptr<UiServices> Old = ReplaceUi(std::make_unique<UiServices>());
  EXPECT_EQ(Old->Messages.get(), First.Messages);
  EXPECT_EQ(Ui().Messages, nullptr);
  // With no message box the text is dropped, and the guard still reports the failure.
  EXPECT_FALSE(runGuarded([] { throw std::runtime_error("nowhere to show"); }));
}

}  // namespace
}  // namespace UiSeam
