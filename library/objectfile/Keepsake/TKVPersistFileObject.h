#pragma once
// TKVPersistFileObject: the base class of every stored object.
//
// A stored class
//  - declares its class record with KV_PERSISTENT_CLASS (Keepsake/TPFClass.h), whose factory
//    is its virtual constructor: a reader that knows the class only by the name in a file
//    makes an instance through it, with the owner list and owner as arguments;
//  - overrides Store, calling the inherited Store first (which writes the 16-bit data version)
//    and then writing its own fields in a fixed order with the value writers below;
//  - overrides Load, calling the inherited Load first (which reads the data version into
//    FVersion) and then reading the same fields in the same order, testing FVersion for the
//    fields that later data versions added.
//
// Resolvers. A child object inside a parent's record is stored as its class's register index
// in the file being written; FRegObjFunct maps an object to that index and FGetRegClassFunct
// maps an index back to a class. The object file sets them on the objects it writes and reads;
// children take them from their owners (GetRegFunction, GetRegClassFunction). The database
// engine's stored-object base overrides both to take them from its database.
//
// Ownership. FOwner and FOwnerList only say where the object belongs; they are never freed
// through it. An object read by ReadStrmObject is returned to the caller, who owns it.
//
// Tracking. Every live persistent object is listed in a process-wide registry (LiveObjects.h)
// from construction to destruction, unless tracking was stopped for good.
//
// Threads: an object is used by one thread at a time; construction and destruction may happen
// on several threads at once.
//
// Throws EInvalidPersistentFileAction for a construction before SetCurrentVersion or after a
// failed registration, and for records that do not read as asked (messages below).

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>

#include "Bytewell/AnsiString.h"
#include "Keepsake/StrmArrayTypes.h"
#include "Keepsake/TPFClass.h"
#include "Platform/PlatformText.h"
#include "Platform/TObject.h"
#include "Platform/TStream.h"

namespace Platform {
class TList;
class TStrings;
}  // namespace Platform

namespace Keepsake {

class TKVObjectFile;

// Resolver: object -> register index of its class in the file being written.
using TRegObjFunction = std::function<std::int32_t(Platform::TObject* Obj)>;
// Resolver: register index in the file being read -> class (nullptr when none).
using TGetRegClassFunction = std::function<TPFClass(std::int32_t Reference)>;

class TKVPersistFileObject : public Platform::TObject {
 public:
  static const TPersistClassInfo& StaticClass();
  static TPFClass ClassRef() { return &StaticClass(); }
  // The class record of the stored class; KV_PERSISTENT_CLASS overrides it. ClassType is
  // final here so that a stored class cannot be given a plain record by mistake.
  virtual const TPersistClassInfo& PersistClassType() const { return StaticClass(); }
  const Platform::TClassInfo& ClassType() const final { return PersistClassType(); }

  // The virtual constructor's base part. Raises "SetCurrentVersion must be called before
  // using TKVPersistFileObject" while the data version is unset and "DBGlobalStartError::"
  // followed by the collected failures after a failed registration; then records the owners
  // and, unless tracking is stopped, lists the object as alive.
  TKVPersistFileObject(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
  ~TKVPersistFileObject() override;
  TKVPersistFileObject(const TKVPersistFileObject&) = delete;
  TKVPersistFileObject& operator=(const TKVPersistFileObject&) = delete;

  // Fill the resolvers from the owners when they are unassigned.
  virtual void GetRegFunction();
  virtual void GetRegClassFunction();
  // Read / write the 16-bit data version (little-endian). Store writes the process's current
  // version and keeps it in FVersion; Load reads it (a stream that ends first raises
  // "Truncated Record on File") and does not check its range: the engine checks it against
  // its file's bounds.
  virtual void Load(Platform::TStream& S);
  virtual void Store(Platform::TStream& S);

  // An instance of ClassType made through its virtual constructor; nullptr for a nullptr
  // class or an abstract one.
  static std::unique_ptr<TKVPersistFileObject> NewPersistentObject(TPFClass ClassType,
                                                                   Platform::TObject* OwnerList,
                                                                   Platform::TObject* IOwner);
  // True when FOwnerList is one of Candidates.
  bool ListOwnerIn(std::initializer_list<const Platform::TObject*> Candidates) const;
  // True when Obj is a live persistent object. Raises Platform::Exception "IsPersistentObject
  // StillValid fails when Object Tracking disabled" after PermKVDbStopObjectTracking. Obj is
  // compared by address only, never read, so a dangling pointer may be asked about.
  static bool IsPersistentObjectStillValid(const Platform::TObject* Obj);
  // The number of live persistent objects, or -1 while there is no registry of them.
  static int TotalCreatedObjects();

  std::uint16_t Version() const { return FVersion; }
  Platform::TObject* Owner() const { return FOwner; }
  Platform::TObject* OwnerList() const { return FOwnerList; }
  // The object the last ReadStrmObject call on this object produced (not owned through this).
  TKVPersistFileObject* ReadStrmNewObject() const { return FReadStrmNewObject; }
  bool HasRegFunction() const { return static_cast<bool>(FRegObjFunct); }
  bool HasRegClassFunction() const { return static_cast<bool>(FGetRegClassFunct); }

  // ---- Stored values: markers, strings and objects ------------------------------------
  // Layouts (little-endian; Word = unsigned 16 bits, Int32 = signed 32 bits):
  //   8-bit string record    Word 11120 | Int32 length n (0..100000000) | n bytes
  //   UTF-16 string record   Word 11121 | Int32 length n (code units)   | 2n bytes, each unit LE
  //   object record          Word register index (0xFFFF = nil, ends the record) | Store output
  // Every reader checks what the stream delivers: a record cut short raises "Truncated Record
  // on File", and no reader allocates for a length the stream cannot hold.

  // An 8-bit string record. Over 100000000 bytes: "OverLength AnsiString on File".
  void WriteStrmString(Platform::TStream& S, const Bytewell::AnsiString& Text);
  // The 8-bit record when every unit is below 256 and the text is not empty, else the UTF-16
  // record (at most 50000000 units). Over the limits: "OverLength Unicode String on File".
  void WriteStrmString(Platform::TStream& S, const Platform::UnicodeString& Text);
  // Reads an 8-bit string record. A UTF-16 string record is consumed whole and gives an empty
  // string (it is not readable as bytes); any other marker gives an empty string when its
  // length is 0 and otherwise raises "Invalid Ansi String on File", its 6 bytes consumed.
  // Bad lengths raise "OverLength Ansi String on File" or "Invalid Ansi String on File".
  Bytewell::AnsiString ReadStrmAnsiString(Platform::TStream& S);
  Bytewell::AnsiString ReadStrmString(Platform::TStream& S) { return ReadStrmAnsiString(S); }
  // Reads either string record. Any marker with length 0 gives the empty text (6 bytes); any
  // other marker reads 12 more bytes and raises "Invalid String on File".
  Platform::UnicodeString ReadStrmUnicodeString(Platform::TStream& S);

  // Writes Child as an object record, acting for this object (the parent). Destination is a
  // TStream or a TKVObjectFile (which writes the record itself); anything else raises
  // "StreamOrDbFileRef Must be a Stream or TKVObjectFile". A non-nil child needs a register
  // function from this object or its owners: else "No Db Object File Reference".
  void WriteStrmObject(Platform::TObject* Destination, TKVPersistFileObject* Child);
  // Reads an object record from a TStream or a TKVObjectFile; the new object has OwnerList
  // as its owner list and this object as its owner, and belongs to the caller. nullptr for a
  // nil record, and when no class resolver can be found (the record then stays unread). An
  // index that resolves to no class raises "Invalid Class from file RegIdx=<index>".
  // Records nested deeper than 1000 levels raise "Objects Nested Too Deep on Stream".
  std::unique_ptr<TKVPersistFileObject> ReadStrmObject(Platform::TObject* Source,
                                                       Platform::TObject* OwnerList);
  // ReadStrmObject for a field of class T: a record of another class raises "Unexpected
  // Object Type <class name>" before that object is made or loaded.
  template <typename T>
  std::unique_ptr<T> ReadStrmObjectAs(Platform::TObject* Source, Platform::TObject* OwnerList) {
    std::unique_ptr<TKVPersistFileObject> Object =
        ReadChildObject(Source, OwnerList, &T::StaticClass());
    if (!Object) return nullptr;
    if (!Object->InheritsFrom(T::StaticClass())) RaiseUnexpectedClass(*Object);
    return std::unique_ptr<T>(static_cast<T*>(Object.release()));
  }

  // Graphic records are not supported: both raise Platform::Exception "Cannot Support
  // StrmGraphic on Non Windows".
  void WriteStrmGraphic(Platform::TStream& S, const void* Graphic);
  void* ReadStrmGraphic(Platform::TStream& S);

  // ---- Stored values: lists and arrays ----------------------------------------------
  // The list records (WriteTList, ReadStringList, ...) and array records (TStrmArrayOf...)
  // are further methods of this class and live in their own source files beside this one.
  //
  // Lists (ListValues.cpp); Word = unsigned 16 bits, Int32 = signed 32 bits:
  //   TList record        Word 11111 | Word count n | n items | Word 11112
  //   string-list record  Word 11123 (old form 11113, read only) | Word count n |
  //                       n x (string, item) | Word 11114
  // An item is an object record (lists with objects) or an Int32 value. A string is a string
  // record as WriteStrmString of a text writes it; in the old form a Byte length and one byte
  // per character. A list record holds at most 32767 items: a longer list raises "OverLength
  // List on File", a value outside 32 bits "List Value Too Large for File", an item of a list
  // with objects that is not a stored object "Non Persistent Object on List"; nothing is
  // written then. Readers replace the list's items (freeing the objects of a list with
  // objects); each object read gets the list as owner list and this object as owner and is
  // the list's from then on: an owning list frees it itself, any other list is freed with
  // FreeListFO / FreeSListFO. A nil list is written as an empty list; reading into a nil
  // list reads the record and drops it, objects included.
  void WriteTList(Platform::TStream& S, const Platform::TList* List, bool WithObjects);
  // Bad markers: "Mis Constructed TList Start Reg No= <word>", "... End Reg No= <word>".
  void ReadTList(Platform::TStream& S, Platform::TList* List, bool WithObjects);
  // A TKVStringPtrList carries values ("Objects on TKVStringPtrList" with objects), a
  // TStringList objects ("Non Objects on TStringList" without).
  void WriteStringList(Platform::TStream& S, const Platform::TStrings* List, bool WithObjects);
  // Reads either form. Duplicates are kept during the read; a dupError setting is restored
  // afterwards. Bad markers: "Mis Constructed AnsiString List Start Reg No= <word>", "...
  // End Reg No= <word>".
  void ReadStringList(Platform::TStream& S, Platform::TStrings* List, bool WithObjects);
  // By the list's class: a TList or a TStringList, with objects. Nil raises "Write List
  // Object is null" / "Read List Object is null", other lists "Write List Object Not TList
  // or TSringList" / "Read List Object Not TList or TSringList".
  void WriteStrmList(Platform::TStream& S, Platform::TObject* List);
  void ReadStrmList(Platform::TStream& S, Platform::TObject* List);
  // By the list's class: a TList or a TKVStringPtrList, with values.
  void WriteStrmListAsIntegers(Platform::TStream& S, Platform::TObject* List);
  void ReadStrmListAsIntegers(Platform::TStream& S, Platform::TObject* List);
  // For values that mean nothing after a reload: objects and class references are written
  // as 0, and the reader leaves every item's value nil.
  void WriteStrmListAsNullObjects(Platform::TStream& S, Platform::TStrings* List);
  void ReadStrmListAsNullObjects(Platform::TStream& S, Platform::TStrings* List);

  // Arrays (ArrayValues.cpp):
  //   byte strings, short form  Word 11122 | Word n | n x (Word length k, k bytes) | Word 11112
  //   byte strings, long form   Word 11124 | Word n | n 8-bit string records | Word 11112
  //                             (used when a stored string is longer than 6400 bytes)
  //   texts                     Word 11124 | Word n | n string records | Word 11112
  //   two-dimensional           Word 11122 | Word rows r | r one-dimensional records | Word 11112
  //   numbers                   Word 11122 | Word n | n x (Int32 | 8-byte double | Byte) |
  //                             Word 11112
  // A string-array writer stores the first 3201 strings (and rows) only: that is the stored
  // format's rule. A number array of more than 65535 items raises "OverLength Array on File"
  // with nothing written. Readers replace the array; a wrong start word leaves it untouched,
  // a later failure leaves the items read so far.
  void WriteStrmStringArray(Platform::TStream& S, std::span<const Bytewell::AnsiString> Strings);
  void WriteStrmStringArray(Platform::TStream& S, std::span<const Platform::UnicodeString> Texts);
  void WriteStrmStringArray(Platform::TStream& S, const TTwoDStrmArrayOfStrings& Rows);
  void WriteStrmStringArray(Platform::TStream& S, const TTwoDStrmArrayOfUniStrings& Rows);
  void ReadStrmStringArray(Platform::TStream& S, TStrmArrayOfStrings& Strings);
  void ReadStrmStringArray(Platform::TStream& S, TStrmArrayOfUniStrings& Texts);
  void ReadStrmStringArray(Platform::TStream& S, TTwoDStrmArrayOfStrings& Rows);
  void ReadStrmStringArray(Platform::TStream& S, TTwoDStrmArrayOfUniStrings& Rows);
  void WriteStrmIntegerArray(Platform::TStream& S, std::span<const std::int32_t> Values);
  void ReadStrmIntegerArray(Platform::TStream& S, TStrmArrayOfIntegers& Values);
  void WriteStrmDateTimeArray(Platform::TStream& S, std::span<const Platform::TDateTime> Values);
  void ReadStrmDateTimeArray(Platform::TStream& S, TStrmArrayOfDateTime& Values);
  void WriteStrmBooleanArray(Platform::TStream& S, const TStrmArrayOfBoolean& Values);
  void ReadStrmBooleanArray(Platform::TStream& S, TStrmArrayOfBoolean& Values);

 protected:
  std::uint16_t FVersion = 0;
  Platform::TObject* FOwner = nullptr;
  Platform::TObject* FOwnerList = nullptr;
  TRegObjFunction FRegObjFunct;
  TGetRegClassFunction FGetRegClassFunct;

 private:
  friend class TKVObjectFile;
  // Re-parents the persistent objects of a list (a list routine of this unit).
  friend void ResetListOwnership(Platform::TObject* AList, Platform::TObject* AOwner);

  [[noreturn]] static void RaiseUnexpectedClass(const TKVPersistFileObject& Object);
  // ReadStrmObject, refusing a record whose class is not Expected or derived from it before
  // the object is made (nullptr: any class). Object records nest at most MaxObjectNesting
  // deep (ObjectRecordRules.h).
  std::unique_ptr<TKVPersistFileObject> ReadChildObject(Platform::TObject* Source,
                                                        Platform::TObject* OwnerList,
                                                        const Platform::TClassInfo* Expected);

  TKVPersistFileObject* FReadStrmNewObject = nullptr;
};

}  // namespace Keepsake
