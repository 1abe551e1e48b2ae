#pragma once
// MessageBox: the one way a window asks the user a question or tells them something, so that
// the logic behind every window can be run and tested without a display. The answer codes are
// the classic dialog-result numbers the callers compare against: 1 OK, 2 Cancel, 6 Yes, 7 No.
//
// ScriptedMessageBox is the headless stand-in: it answers from a script the test sets and
// records every question it was asked. Unscripted, it declines (Cancel, else No, else OK), so a
// headless run never agrees to anything by accident.
//
// GUI thread only. Show() of the real box blocks in a modal loop; the fake never blocks.

#include <deque>
#include <initializer_list>
#include <vector>

#include "Platform/PlatformText.h"

namespace UiSeam {

using Platform::UnicodeString;

// Answer codes.
inline constexpr int idOK = 1;
inline constexpr int idCancel = 2;
inline constexpr int idYes = 6;
inline constexpr int idNo = 7;

// The kind of message, which decides the icon.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The buttons offered.
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };

class TMsgDlgButtons {
 public:
  TMsgDlgButtons() = default;
  TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> Buttons) {
    for (TMsgDlgBtn Button : Buttons) FBits |= Button;
  }
  bool Contains(TMsgDlgBtn Button) const { return (FBits & Button) != 0; }
  friend bool operator==(TMsgDlgButtons, TMsgDlgButtons) = default;

 private:
  unsigned FBits = 0;
};

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Shows Text under Caption and answers the code of the button the user chose; closing the
  // box without a button answers Cancel when offered, else No, else OK.
  virtual int Show(const UnicodeString& Caption, const UnicodeString& Text, TMsgDlgType Type,
                   TMsgDlgButtons Buttons) = 0;
};

// One question as the fake received it.
struct TAskedMessage {
  UnicodeString Caption;
  UnicodeString Text;
  TMsgDlgType Type = mtCustom;
  TMsgDlgButtons Buttons;
};

// The answer a box gives when closed without a button: the declining one it offers.
int DecliningAnswer(TMsgDlgButtons Buttons);

class ScriptedMessageBox : public MessageBox {
 public:
  // Queues an answer; questions take the queued answers in order.
  void Answer(int Code) { FScript.push_back(Code); }
  int Show(const UnicodeString& Caption, const UnicodeString& Text, TMsgDlgType Type,
           TMsgDlgButtons Buttons) override;

  const std::vector<TAskedMessage>& Asked() const { return FAsked; }
  // The texts asked, in order: what most tests compare.
  std::vector<UnicodeString> Texts() const;

 private:
  std::deque<int> FScript;
  std::vector<TAskedMessage> FAsked;
};

}  // namespace UiSeam
