/*
 * Answers questions from a queue of scripted codes and falls back to the declining button when the
 * queue is empty.
 */
#include "UiSeam/MessageBox.h"

namespace UiSeam {

int DecliningAnswer(TMsgDlgButtons Buttons) {
  if (Buttons.Contains(mbCancel)) return idCancel;
  if (Buttons.Contains(mbNo)) return idNo;
  return idOK;
}

int ScriptedMessageBox::Show(const UnicodeString& Caption, const UnicodeString& Text,
                             TMsgDlgType Type, TMsgDlgButtons Buttons) {
  // The question is recorded before the answer is chosen, so unscripted ones show up in Asked and
  // Texts too.
  FAsked.push_back({Caption, Text, Type, Buttons});
  if (FScript.empty()) return DecliningAnswer(Buttons);
  const int Code = FScript.front();
  FScript.pop_front();
  return Code;
}

std::vector<UnicodeString> ScriptedMessageBox::Texts() const {
  std::vector<UnicodeString> Result;
  for (const TAskedMessage& Asked : FAsked) Result.push_back(Asked.Text);
  return Result;
}

}  // namespace UiSeam
