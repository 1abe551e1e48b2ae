#pragma once
// TSpellOptionsDialog: the spelling options dialog a user sees on the first use of spelling in
// a profile (and whenever an application runs the controller's Setup). One check box for each
// option from live spelling to dual capitals, ticked as the controller's options stand and
// enabled as its available options allow; Ok applies the ticks to the controller and keeps its
// configuration, Cancel leaves it as it was.
//
// GUI thread only. The dialog does not own the controller.

#include <QDialog>
#include <vector>

#include "KVSpelling/SpellOptions.h"

class QCheckBox;

namespace KVSpelling {
class TAddictSpell;
}

namespace BusinessWidgets {

class TSpellOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TSpellOptionsDialog(KVSpelling::TAddictSpell& Controller, QWidget* Parent = nullptr);

  // The options as ticked.
  KVSpelling::TSpellOptions Chosen() const;
  QCheckBox* CheckBoxFor(KVSpelling::TSpellOption Option) const;
  // Writes the ticks into the controller and keeps its configuration.
  void Apply();

 private:
  KVSpelling::TAddictSpell& FController;
  std::vector<QCheckBox*> FBoxes;
};

// Makes the controllers' Setup show TSpellOptionsDialog modally, and their configuration file a
// QSettings ini file.
void InstallSpellingWindows();

}  // namespace BusinessWidgets
