/*
 * Finds Key in one list and returns the string at the same position in a parallel list, or an
 * empty string when there is none.
 */
#include "Textloom/ValueLookup.h"

namespace Textloom {

Bytewell::AnsiString ReadValueFrmTStrings(const Platform::TStrings* Values,
                                          const Platform::TStrings* Keys,
                                          const Bytewell::AnsiString& Key) {
  if (Key.IsEmpty() || Values == nullptr || Keys == nullptr) return Bytewell::AnsiString();
  const int Index = Keys->IndexOf(Key.UnCompressedToUnicode());
  // Values may be shorter than Keys; a key found beyond its end counts as having no value instead
  // of raising an index error.
  if (Index < 0 || Index >= Values->GetCount()) return Bytewell::AnsiString();
  return Bytewell::AnsiString(Values->Get(Index));
}

}  // namespace Textloom
