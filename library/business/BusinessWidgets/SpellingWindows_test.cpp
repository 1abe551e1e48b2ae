/*
 * Checks live spelling through a real memo, the options dialog and the configuration file. Tests
 * work in a scratch profile made before the controller is first asked for, so the settings start
 * from the defaults. The fixture's tests share one controller pointer and a custom dictionary
 * holding one invented word. The last test stands apart, because it shuts spelling down and starts
 * it again to see what was kept on disk.
 */
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "BusinessWidgets/BusinessWidgetsTestSupport.h"
#include "BusinessWidgets/TSpellHighlighter.h"
#include "BusinessWidgets/TSpellOptionsDialog.h"
#include "KVSpelling/KVSpelling.h"
#include "KVSpelling/SpellingTestSupport.h"
#include "PlatformTesting/TempDir.h"

namespace BusinessWidgets {
namespace {

using KVSpelling::TAddictSpell;
using KVSpelling::TSpellOption;
using Testing::SaveScreenshot;

// The stretches of Block underlined as misspelt, as text.
QStringList Underlined(const QTextBlock& Block) {
  QStringList Words;
  // Highlighting lives in the layout's extra formats, not in the document's own character formats,
  // so reading the text fragments would find no underline.
  for (const QTextLayout::FormatRange& Range : Block.layout()->formats()) {
    if (Range.format.underlineStyle() == QTextCharFormat::WaveUnderline) {
      Words << Block.text().mid(Range.start, Range.length);
    }
  }
  return Words;
}

// A controller made the way a first use makes it, in a scratch profile, with a custom word.
struct LiveSpelling : testing::Test {
  KVSpelling::Testing::TScratchProfile Profile;
  TAddictSpell* Controller = nullptr;
  LiveSpelling() {
    Controller = KVSpelling::GetGlobalLiveController();
    PlatformTesting::WriteFileBytes(
        Platform::UnicodeToUtf8(Controller->ConfigDefaultActiveCustom()), "Velmorian\n");
    // The path is set to the value it already has, after the word is written, so that the
    // controller takes up the dictionary with the word in it.
    Controller->SetConfigDefaultActiveCustom(Controller->ConfigDefaultActiveCustom());
  }
};

TEST_F(LiveSpelling, MisspeltWordsAreUnderlinedAndKnownOnesAreNot) {
  QPlainTextEdit Notes;
  Notes.setObjectName("MmoNotes");
  ASSERT_NE(AttachLiveSpelling(&Notes), nullptr);
  Notes.setPlainText(
      "Please recieve the parcel at the Velmorian office.\n"
      "Ring NASA on 0412 555 301 or mail ops@example.com first; receive by noon.");
  const QTextBlock First = Notes.document()->firstBlock();
  EXPECT_EQ(Underlined(First), QStringList{"recieve"});
  // Capitals, digit groups, a mail address and a correctly spelt word must all pass without an
  // underline.
  EXPECT_EQ(Underlined(First.next()), QStringList{});

  QFont Large = Notes.font();
  Large.setPixelSize(18);
  Notes.setFont(Large);
  Notes.resize(640, 110);
  Notes.show();
  EXPECT_TRUE(SaveScreenshot(&Notes, "notes_spelling"));
}

TEST_F(LiveSpelling, WithLiveSpellingOffNothingIsUnderlined) {
  Controller->SetOptions(
      KVSpelling::WithOption(Controller->Options(), TSpellOption::soLiveSpelling, false));
  QPlainTextEdit Notes;
  AttachLiveSpelling(&Notes);
  Notes.setPlainText("Please recieve it");
  EXPECT_EQ(Underlined(Notes.document()->firstBlock()), QStringList{});
}

TEST_F(LiveSpelling, TheOptionsDialogShowsAndAppliesTheElevenOptions) {
  TSpellOptionsDialog Dialog(*Controller);
  // Together with the loop over values 0 to 10 this shows that there is one box per option and
  // none besides.
  EXPECT_EQ(Dialog.findChildren<QCheckBox*>().size(), 11);
  for (int I = 0; I <= 10; ++I) {
    const auto Option = static_cast<TSpellOption>(I);
    QCheckBox* Box = Dialog.CheckBoxFor(Option);
    ASSERT_NE(Box, nullptr) << I;
    EXPECT_EQ(Box->isChecked(), KVSpelling::HasOption(KVSpelling::cDefaultSpellOptions, Option))
        << KVSpelling::SpellOptionName(Option);
    EXPECT_TRUE(Box->isEnabled());
  }
  Dialog.show();
  EXPECT_TRUE(SaveScreenshot(&Dialog, "spelling_options"));

  Dialog.CheckBoxFor(TSpellOption::soLiveSpelling)->setChecked(false);
  Dialog.CheckBoxFor(TSpellOption::soHTML)->setChecked(true);
  Dialog.Apply();
  // 1965 includes bit 1 and lacks bit 16, so clearing live spelling and setting HTML gives 1965 -
  // 1 + 16 = 1980.
  EXPECT_EQ(Controller->Options(), 1965 - 1 + 16);
}

TEST(SpellingWindows, TheConfigurationIsAnIniFileReadBackByTheNextController) {
  KVSpelling::Testing::TScratchProfile Profile;
  InstallSpellingWindows();
  int Dialogs = 0;
  // In place of the modal dialog, which would wait for a user.
  KVSpelling::SetSpellSetupHook([&](TAddictSpell& Controller) {
    ++Dialogs;
    // Dropping bit 1024 leaves 941, a value that differs from the default, so finding it later
    // proves that it was saved.
    Controller.SetOptions(1965 - 1024);
  });
  ASSERT_NE(KVSpelling::GetGlobalLiveController(), nullptr);
  KVSpelling::KVSpellingShutDown();
  EXPECT_EQ(Dialogs, 1);

  QFile Ini(QString::fromStdString(Profile.ConfigFile()));
  ASSERT_TRUE(Ini.open(QIODevice::ReadOnly));
  const QByteArray Text = Ini.readAll();
  EXPECT_TRUE(Text.startsWith("[Spelling]")) << Text.toStdString();
  EXPECT_TRUE(Text.contains("MainDictionary0=aussie.adm")) << Text.toStdString();
  EXPECT_TRUE(Text.contains("Options=941")) << Text.toStdString();

  TAddictSpell* Next = KVSpelling::GetGlobalLiveController();
  // The count stays at 1: a start that finds a saved configuration does not ask for the setup
  // again.
  EXPECT_EQ(Dialogs, 1);
  EXPECT_EQ(Next->ConfigDefaultMain(), std::vector<std::u16string>{u"aussie.adm"});
  EXPECT_EQ(Next->Options(), 941);
  // The chosen options (941) are kept apart from the default set (1965) and from the available
  // ones, 2047 being bits 0 to 10 all set.
  EXPECT_EQ(Next->ConfigDefaultOptions(), 1965);
  EXPECT_EQ(Next->ConfigAvailableOptions(), 2047);
  // The %UserProfile% part is expected literally, not expanded.
  EXPECT_EQ(Next->SuggestionsLearningDict(),
            Platform::Utf8ToUnicode(Profile.SpellFolder() + "/%UserProfile%_Spell.adl"));
}

}  // namespace
}  // namespace BusinessWidgets
