#include "Textloom/DigitMask.h"

namespace Textloom {
namespace {

// Adds Delta to every byte in First..Last, through the shared bytes.
bool Shift(AnsiString& Text, int First, int Last, int Delta) {
  bool Changed = false;
  for (int I = 0; I <= Text.LastChar(); ++I) {
    const int Byte = Text.GetData(I).FData;
    if (Byte >= First && Byte <= Last) {
      Text.SetData(I, Byte + Delta);
      Changed = true;
    }
  }
  return Changed;
}

}  // namespace

bool MaskNumbers(AnsiString& Text) { return Shift(Text, '0', '9', -32); }

bool UnMaskNumbers(AnsiString& Text) { return Shift(Text, 16, 25, 32); }

}  // namespace Textloom
