/*
 * Marks misspelt words in a document: Qt calls highlightBlock for a block whose text changed,
 * which asks the controller for the misspelt words and underlines their ranges.
 */
#include "BusinessWidgets/TSpellHighlighter.h"

#include <QPlainTextEdit>

#include "KVSpelling/KVSpelling.h"
#include "KVSpelling/TAddictSpell.h"

namespace BusinessWidgets {

TSpellHighlighter::TSpellHighlighter(QTextDocument* Document, KVSpelling::TAddictSpell* Controller)
    : QSyntaxHighlighter(Document), FController(Controller) {}

void TSpellHighlighter::highlightBlock(const QString& Text) {
  // The options are read on each call, so a switch of live spelling shows when a block is next
  // highlighted. Returning without setFormat leaves the block plain, because Qt drops the earlier
  // formats first.
  if (FController == nullptr ||
      !KVSpelling::HasOption(FController->Options(), KVSpelling::TSpellOption::soLiveSpelling)) {
    return;
  }
  QTextCharFormat Misspelt;
  Misspelt.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  Misspelt.setUnderlineColor(Qt::red);
  for (const KVSpelling::TSpellWord& Word : FController->MisspeltWords(Text.toStdU16String())) {
    setFormat(Word.Start, Word.Length, Misspelt);
  }
}

TSpellHighlighter* AttachLiveSpelling(QPlainTextEdit* Editor,
                                      KVSpelling::TAddictSpell* Controller) {
  if (Controller == nullptr) Controller = KVSpelling::GetGlobalLiveController();
  if (Editor == nullptr || Controller == nullptr) return nullptr;
  return new TSpellHighlighter(Editor->document(), Controller);
}

}  // namespace BusinessWidgets
