/*
 * Passes an application's string lists straight to the inherited list reader and writer, so both
 * use one byte form.
 */
#include "Keepsake/TKVObjectFileWithRawStrm.h"

namespace Keepsake {

void TKVObjectFileWithRawStrm::WriteFileStrList(const Tallyrack::TKVStringPtrList* List) {
  WriteObjFlStringList(List);
}

void TKVObjectFileWithRawStrm::ReadFileStrList(Tallyrack::TKVStringPtrList* List,
                                               Platform::TObject* Owner) {
  ReadObjFlStringList(List, Owner);
}

}  // namespace Keepsake
