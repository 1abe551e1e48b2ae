#pragma once
// TKVObjectFileWithRawStrm: an object file whose application also writes data of its own
// into it. The application reaches the file's stream (TheFile) to read, write and seek
// between object records, and writes and reads string lists in the register-list form
// anywhere in the file:
//
//   Word 11113 | Word entry count n | n x (Byte name length k, k name bytes, one per
//   character, then the object record of the entry's object: Word register index, 0xFFFF
//   for nil, then the object's Store output) | Word 11114
//
// The register list that names the classes of the file is still written after the last
// record when the file is closed: an application that wrote raw data must leave the
// position after the last thing it wrote.
//
// Ownership: the file owns its stream; TheFile lends it. Objects read with a list belong to
// whoever frees the list (Tallyrack::FreeSListFO).
// Threads: one thread at a time, as any object file.
// Throws EInvalidPersistentFileAction as TKVObjectFile does (see below).

#include "Keepsake/TKVObjectFile.h"
#include "Platform/TObject.h"
#include "Platform/TStream.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace Keepsake {

class TKVObjectFileWithRawStrm : public TKVObjectFile {
  KV_CLASS(TKVObjectFileWithRawStrm, TKVObjectFile)

 public:
  using TKVObjectFile::TKVObjectFile;

  // Writes List (nullptr: an empty list) at the current position. A name longer than 255
  // bytes raises "OverLength AnsiString on File"; a closed file "Object File Not Open".
  virtual void WriteFileStrList(const Tallyrack::TKVStringPtrList* List);
  // Reads such a list at the current position into List, which must be empty ("Read List
  // With Existing Data <count>" otherwise); each entry's object is read with List as its
  // owner list and Owner as its owner. Bad markers raise "Mis Constructed AnsiString Start
  // Reg No= <word>" or "... End Reg No= <word>". Nothing happens for a nullptr List, a
  // closed file, or a file opened without read access (modes 1 and 15).
  virtual void ReadFileStrList(Tallyrack::TKVStringPtrList* List, Platform::TObject* Owner);

  // The file's stream, for the application's own reads, writes and seeks; nullptr once the
  // file is closed (or when it never opened). Records written before are in it, and from
  // then on every record reaches it as it is written.
  Platform::TStream* TheFile() { return LendStream(); }
};

}  // namespace Keepsake
