#pragma once
// Clipboard: the text the user can paste elsewhere. MemoryClipboard is the headless stand-in.
// GUI thread only.

#include "Platform/PlatformText.h"

namespace UiSeam {

using Platform::UnicodeString;

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void SetText(const UnicodeString& Text) = 0;
  virtual UnicodeString Text() = 0;
};

class MemoryClipboard : public Clipboard {
 public:
  void SetText(const UnicodeString& Text) override { FText = Text; }
  UnicodeString Text() override { return FText; }

 private:
  UnicodeString FText;
};

}  // namespace UiSeam
