#pragma once
// TClassIndexRef: a walker through the stored objects of one class (optionally with its
// descendants) in object-number order, forwards or backwards. There is no index file: the
// walker steps through the object numbers of the prime index and reads, for each, the class
// register index at the head of its data block (10 bytes per object: block size, object
// number, class register index), so only the objects that match are ever loaded.
//
// Matching by class: FClassRef is the register index of the walked class (or, when that class
// is not itself registered in the database, of its first registered descendant); with
// descendants included, FInclude[i] tells whether the class registered at index i is the
// walked class or derives from it. Derivation is read from the class records' parent links:
// no instance of any class is made to find it out.
//
// On a remote database each step is made by the server: the walker's state travels in a "Cit"
// request, a walker without a class of its own on the server's database takes it, steps once
// and answers with the new position and the object found (ClassWalkTransaction.cpp draws both
// bodies). Such a server walker matches by the class reference or the match table it was
// given.
//
// A database object keeps one walker per class name (TKVMultiUserDBObjectFile::ClassIndexs),
// so every caller that walks the same class shares its position: a walk nested inside a walk
// of the same class moves the outer walk too.
//
// Ownership: the database's walker list owns its walkers; a walker does not own its database.
// Threads: the thread of its database. Reads the data file and the index list without taking
// the register lock; each read of a block head holds a shared range lock on those bytes, so
// it never sees half of a write.
// Throws Platform::Exception "DoesItMatch::" + message when a block head cannot be read, and
// the "Cit" texts "Bad Sz" and "Bad Index From Remote" as ExtractSerialData says.

#include <cstdint>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TPFClass.h"
#include "Platform/TObject.h"

namespace Sharevault {

class TKVMultiUserDBObjectFile;
class TKVMultiUserDbBaseObj;

class TClassIndexRef : public Platform::TObject {
  KV_CLASS(TClassIndexRef, Platform::TObject)

 public:
  TClassIndexRef(Keepsake::TPFClass AClass, TKVMultiUserDBObjectFile* AOwnerDb, bool AReverse,
                 bool AIncludeDecendants);

  // Builds the class reference and the match table from the database's register list.
  void SetArrays();
  // True when object AObjectNo is stored and of the walked class (or a descendant, when
  // descendants are included).
  bool DoesItMatch(std::int32_t AObjectNo);
  // True when a stream opening with register index RegIndex holds the walked class (or a
  // descendant, when descendants are included).
  bool MatchesClassIndex(std::uint32_t RegIndex) const;
  // Moves the position to the next matching object number, or to 0 at the end of the walk.
  void DoNext();
  // Adjusts the walker to the requested direction and descendant mode (either change starts
  // the walk again, and so does a class registered meanwhile during a walk with
  // descendants), steps it and gives the object found, nullptr at the end. The object is the
  // database's cached instance.
  TKVMultiUserDbBaseObj* NextInLine(bool ABackwards, bool AIncludeDecendants);

  // The "Cit" bodies. On a remote database: the request (the position, the direction and the
  // class reference or match table). On any other: the answer (the position, then, for an
  // object found, its serial form and packed stream).
  Bytewell::AnsiString Serialized();
  // Reads the other side's body into the walker. On a remote database, the answer: the
  // position and the object found, its held object refreshed from the answer (nullptr at the
  // end of the walk; "Bad Index From Remote" for an object that is not the position's). On any
  // other, the request: position (kept within the index list), direction, and class reference
  // or match table; "Bad Sz" for a body of the wrong length; nullptr.
  TKVMultiUserDbBaseObj* ExtractSerialData(const Bytewell::AnsiString& AData);

  std::int32_t LastIndex() const { return FLastIndex; }
  void SetLastIndex(std::int32_t Value) { FLastIndex = Value; }
  std::int32_t ClassRef() const { return FClassRef; }
  const std::vector<bool>& Include() const { return FInclude; }
  bool GoingBackwards() const { return FGoingBackwards; }
  bool IncludeDecendants() const { return FIncludeDecendants; }

 private:
  std::vector<bool> FInclude;
  std::int32_t FClassRef = -1;
  Keepsake::TPFClass FIndexClass = nullptr;
  TKVMultiUserDBObjectFile* FOwnerDB = nullptr;
  bool FGoingBackwards = false;
  bool FIncludeDecendants = false;
  std::int32_t FLastIndex = 0;
  std::int32_t FArrayMax = -1;
};

}  // namespace Sharevault
