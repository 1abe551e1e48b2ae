#include "BusinessWidgets/TSpellOptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

#include "KVSpelling/TAddictSpell.h"
#include "KVSpelling/TSpellConfigStore.h"
#include "UiWidgets/Guarded.h"

namespace BusinessWidgets {

using KVSpelling::TSpellOption;

namespace {

// The options a user may change, in the order of the set, with their captions.
struct TOptionCaption {
  TSpellOption Option;
  const char* Caption;
};
// The row order is also the order of the boxes on screen. A new row is enough to get a box that
// Chosen takes into account.
constexpr TOptionCaption cOptionCaptions[] = {
    {TSpellOption::soLiveSpelling, "Check spelling as you type"},
    {TSpellOption::soLiveCorrect, "Correct common mistakes as you type"},
    {TSpellOption::soUpcase, "Ignore words in UPPER CASE"},
    {TSpellOption::soNumbers, "Ignore words with numbers"},
    {TSpellOption::soHTML, "Ignore HTML tags"},
    {TSpellOption::soInternet, "Ignore internet and e-mail addresses"},
    {TSpellOption::soQuoted, "Ignore quoted lines"},
    {TSpellOption::soAbbreviations, "Ignore abbreviations"},
    {TSpellOption::soPrimaryOnly, "Check with the main dictionary only"},
    {TSpellOption::soRepeated, "Report repeated words"},
    {TSpellOption::soDUalCaps, "Ignore words with MIxed capitals"},
};

// The configuration file as a QSettings ini file on its one fixed name.
class TQtSpellConfigStore : public UiSeam::Settings {
 public:
  explicit TQtSpellConfigStore(const Platform::UnicodeString& FileName)
      : FSettings(QString::fromStdU16String(FileName), QSettings::IniFormat) {}

  Platform::UnicodeString ReadString(const Platform::UnicodeString& Section,
                                     const Platform::UnicodeString& Ident,
                                     const Platform::UnicodeString& Default) override {
    return FSettings.value(Key(Section, Ident), QString::fromStdU16String(Default))
        .toString()
        .toStdU16String();
  }
  void WriteString(const Platform::UnicodeString& Section, const Platform::UnicodeString& Ident,
                   const Platform::UnicodeString& Value) override {
    FSettings.setValue(Key(Section, Ident), QString::fromStdU16String(Value));
  }
  bool ValueExists(const Platform::UnicodeString& Section,
                   const Platform::UnicodeString& Ident) override {
    return FSettings.contains(Key(Section, Ident));
  }
  void DeleteKey(const Platform::UnicodeString& Section,
                 const Platform::UnicodeString& Ident) override {
    FSettings.remove(Key(Section, Ident));
  }
  void EraseSection(const Platform::UnicodeString& Section) override {
    // QSettings::remove with a group name drops every key below that group, so the section goes in
    // one call.
    FSettings.remove(QString::fromStdU16String(Section));
  }

 private:
  static QString Key(const Platform::UnicodeString& Section, const Platform::UnicodeString& Ident) {
    // QSettings takes the part before the slash as the group, which an ini file writes as a
    // section: Section "Main" with Ident "Size" gives "Main/Size".
    return QString::fromStdU16String(Section) + '/' + QString::fromStdU16String(Ident);
  }

  // Changes may wait in memory; QSettings writes what is left when it is destroyed along with the
  // store.
  QSettings FSettings;
};

}  // namespace

TSpellOptionsDialog::TSpellOptionsDialog(KVSpelling::TAddictSpell& Controller, QWidget* Parent)
    : QDialog(Parent), FController(Controller) {
  setObjectName("SpellOptionsDialog");
  setWindowTitle("Spelling Options");
  auto* Layout = new QVBoxLayout(this);
  auto* Group = new QGroupBox("Options", this);
  auto* GroupLayout = new QVBoxLayout(Group);
  const KVSpelling::TSpellOptions Options = Controller.Options();
  const KVSpelling::TSpellOptions Available = Controller.ConfigAvailableOptions();
  for (const TOptionCaption& Entry : cOptionCaptions) {
    auto* Box = new QCheckBox(Entry.Caption, Group);
    Box->setObjectName(KVSpelling::SpellOptionName(Entry.Option));
    Box->setChecked(KVSpelling::HasOption(Options, Entry.Option));
    // An option that is not available still shows its state but cannot be clicked, so Chosen hands
    // back the value it was opened with.
    Box->setEnabled(KVSpelling::HasOption(Available, Entry.Option));
    GroupLayout->addWidget(Box);
    FBoxes.push_back(Box);
  }
  Layout->addWidget(Group);

  QString Dictionaries;
  for (const Platform::UnicodeString& Language : Controller.ActiveDictionaries()) {
    // The separator goes only between names; with no dictionary the string stays empty and the
    // label falls back to "none found".
    if (!Dictionaries.isEmpty()) Dictionaries += ", ";
    Dictionaries += QString::fromStdU16String(Language);
  }
  auto* DictionaryLabel = new QLabel(
      "Dictionary: " + (Dictionaries.isEmpty() ? QStringLiteral("none found") : Dictionaries),
      this);
  DictionaryLabel->setObjectName("LblDictionaries");
  Layout->addWidget(DictionaryLabel);

  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Apply comes first: if it throws, accept is not reached and the dialog is not closed as if the
  // options had been kept.
  UiWidgets::ConnectGuarded(Buttons, &QDialogButtonBox::accepted, this, [this] {
    Apply();
    accept();
  });
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Layout->addWidget(Buttons);
}

KVSpelling::TSpellOptions TSpellOptionsDialog::Chosen() const {
  // Options without a box (the user options) stay as they are.
  KVSpelling::TSpellOptions Options = FController.Options();
  for (std::size_t I = 0; I < FBoxes.size(); ++I) {
    // Each box overwrites just its own option in the copy, ticked or not; the controller itself is
    // untouched until Apply.
    Options = KVSpelling::WithOption(Options, cOptionCaptions[I].Option, FBoxes[I]->isChecked());
  }
  return Options;
}

// Answers nullptr for an option that has no row in the table, so the result needs a check before
// use.
QCheckBox* TSpellOptionsDialog::CheckBoxFor(TSpellOption Option) const {
  for (std::size_t I = 0; I < FBoxes.size(); ++I) {
    if (cOptionCaptions[I].Option == Option) return FBoxes[I];
  }
  return nullptr;
}

void TSpellOptionsDialog::Apply() {
  // The order matters: SaveConfiguration is given no options, so the new ones must already be in
  // the controller.
  FController.SetOptions(Chosen());
  FController.SaveConfiguration();
}

void InstallSpellingWindows() {
  // Each call makes a new store, which then belongs to whoever asked for it.
  KVSpelling::SetSpellConfigStoreFactory([](const Platform::UnicodeString& FileName) {
    return std::make_unique<TQtSpellConfigStore>(FileName);
  });
  KVSpelling::SetSpellSetupHook([](KVSpelling::TAddictSpell& Controller) {
    TSpellOptionsDialog Dialog(Controller);
    // exec returns once the dialog is closed, so by the end of the hook the options are either
    // applied or left alone.
    Dialog.exec();
  });
}

}  // namespace BusinessWidgets
