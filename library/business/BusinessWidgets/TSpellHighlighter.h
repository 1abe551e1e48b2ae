#pragma once
// TSpellHighlighter: live spelling of a text editor. Every word the spelling controller refuses,
// after its skip rules, gets a red wavy underline while live spelling is on in its options.
// Words of the learning and custom dictionaries pass.
//
// The highlighter belongs to the editor's document (a child of it); the controller is not
// owned and must outlive it (the unit's global live controller lives until shut-down).
// GUI thread only.

#include <QSyntaxHighlighter>

class QPlainTextEdit;

namespace KVSpelling {
class TAddictSpell;
}

namespace BusinessWidgets {

class TSpellHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  TSpellHighlighter(QTextDocument* Document, KVSpelling::TAddictSpell* Controller);

 protected:
  void highlightBlock(const QString& Text) override;

 private:
  KVSpelling::TAddictSpell* FController;
};

// Puts live spelling on Editor with Controller (the global live one when nullptr; nothing when
// there is none). Answers the highlighter, owned by the editor's document.
TSpellHighlighter* AttachLiveSpelling(QPlainTextEdit* Editor,
                                      KVSpelling::TAddictSpell* Controller = nullptr);

}  // namespace BusinessWidgets
