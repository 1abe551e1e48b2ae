#pragma once
// TKVObjectFile: a file of stored objects. A single-user application writes objects into it
// one after another and reads them back in the same order; the multi-user database engine
// derives its database file class from it and overrides the first five virtual operations.
//
// File layout (little-endian):
//   offset 0   Int32  magic: MagicNumber (0x01267D34); PrevMagicNumber (0x72F3B2C4), an
//                     older format, is accepted when reading
//   offset 4   Int32  offset of the register list; 0 until the file is first closed after
//                     writing
//   offset 8   ...    object records, one after another:
//                       Word register index (0xFFFF = nil, ends the record), then the
//                       object's Store output, which begins with its Word data version
//   list offset       the register list:
//                       Word 11113 (the reader also takes 11123) | Word entry count |
//                       per entry: Byte name length, the name's bytes, an object record
//                       (always the nil record FF FF) | Word 11114
// Entry i of the register list names the class of register index i in this file; names
// are matched exactly (case-sensitive) when writing.
//
// Invariants: the register list is written after the last record (never over one), and the
// header offset is written only after the list itself; a file whose writer ended without
// closing keeps offset 0 and its records stay readable, and an update of such a file appends
// at its end. Register indexes run from 0 to 0xFFFE (0xFFFF is the nil record): a file
// refuses a class that would need 0xFFFF before anything of the record is written.
//
// What the format cannot protect: an update writes its first record over the old register
// list and the new list after its last record, and only then the header offset. A process
// killed between the first of those writes and the last leaves a header that points at a
// list no longer there, and the file does not open again (its backup, in mode 14, does).
// WriteObject builds each record in memory and hands it to the file in one write: a record whose
// Store raises leaves nothing in the file, and a write the file cuts short is undone to the
// record's start, so the next record or the register list goes where the failed record began.
//
// Open modes (the OpenMode argument):
//   0  read only, others may read and write; never creates             position 8
//   1  the file is deleted first; read/write, exclusive; write only    position 8
//   2  read/write, exclusive                                 position: old list offset, else 8
//   14 the file is moved to its backup name and copied back first; then as mode 2
//   15 the file is moved to its backup name; then as mode 1
//   16 fmDbOpen: read/write, others may read and write; only for a class whose
//      ThisIsAMultiUserDbFile is True                                  position 8
// Modes 1, 2, 14, 15 and 16 create a missing file with a fresh header. The backup name
// replaces the extension by "_.BkUp" (db.VDB -> db_.BkUp).
//
// Construction: the public constructor opens the file. A derived class that overrides
// MagicNoIsOK, ThisIsAMultiUserDbFile or ReadObject must use the protected TDeferOpen
// constructor and call Open at the end of its own constructor: during a base constructor
// C++ dispatches virtual calls to the base's own operations.
//
// Writing: records are built in memory, and those of a single-user file wait there until
// 64 KiB have gathered, a read, Size or Close, and then go to the file in one write; a
// multi-user database file, and a file whose stream was lent out (LendStream, TheFile),
// writes each record at once. A process that ends without closing loses what was waiting.
//
// Closing: Close writes the register list (when the file was opened for writing) and raises
// when that fails; the destructor closes a file left open and, since it cannot raise, writes
// a failure to the debug output.
//
// Ownership: the file owns its stream and its register list. Objects returned by ReadObject
// belong to the caller. Objects that this file has written or read hold resolvers that
// refer to the file; after the file is gone they raise "No Db Object File Reference".
// Threads: one thread at a time per file object.
// Throws EInvalidPersistentFileAction (texts below and in the .cpp), except that
// "Unregistered Object on Stream Ref No=..." is a Platform::Exception.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Keepsake/FileReadWindow.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TPFClass.h"
#include "Platform/DateTime.h"
#include "Platform/PlatformText.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"
#include "Platform/TObject.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace Keepsake {

inline constexpr std::int32_t MagicNumber = 0x01267D34;
inline constexpr std::int32_t PrevMagicNumber = 0x72F3B2C4;
// Set by the build (KV_ENCRYPT_MAGIC_NUMBER_WITH). MagicNumber XOR this marks a database the
// engine has encrypted.
inline constexpr std::int32_t EncryptMagicNumberWith =
    static_cast<std::int32_t>(static_cast<std::uint32_t>(KV_ENCRYPT_MAGIC_NUMBER_WITH));

// Open modes; only fmDbOpen has a name of old, the others are named here for readability.
inline constexpr std::uint16_t fmObjFileRead = 0;
inline constexpr std::uint16_t fmObjFileCreate = 1;
inline constexpr std::uint16_t fmObjFileUpdate = 2;
inline constexpr std::uint16_t fmObjFileBackupAndUpdate = 14;
inline constexpr std::uint16_t fmObjFileBackupAndCreate = 15;
inline constexpr std::uint16_t fmDbOpen = 16;

class TKVObjectFile : public Platform::TObject {
  KV_CLASS(TKVObjectFile, Platform::TObject)

 public:
  // Opens or creates FName in OpenMode (see above). Raises "SetCurrentVersion must be called
  // before using TKVObjectFile", "Db File Name must be more than one character::<FName>",
  // or "File Open Failed::<reason>::<expanded name>" where reason is "Illegal use of fmDbOpen
  // Mode", "Unknown Open Mode", "File is Not of Acceptable Type", a damaged register list or
  // the platform's own message.
  TKVObjectFile(const Platform::UnicodeString& FName, std::uint16_t OpenMode);
  ~TKVObjectFile() override;
  TKVObjectFile(const TKVObjectFile&) = delete;
  TKVObjectFile& operator=(const TKVObjectFile&) = delete;

  // Writes the register list when the file is writable, then frees the stream and the list.
  // Raises when the list cannot be written; the file is closed either way. Closing a closed
  // file does nothing.
  void Close();

  // ---- Virtual operations, in this order --------------------------------------------
  // True for MagicNumber and PrevMagicNumber.
  virtual bool MagicNoIsOK(std::int32_t Key);
  // The register index of Obj's class in this file, adding the class when it is new; -1
  // for anything that is not a TKVPersistFileObject. Raises "Object Type <name> is Not
  // Registered" for a class the process never registered. Sets Obj's register resolver to
  // this file.
  virtual std::int32_t RegisterObject(Platform::TObject* Obj);
  // False: only a multi-user database file may be opened with fmDbOpen.
  virtual bool ThisIsAMultiUserDbFile();
  // Does nothing here; a shared register may refill FRegisterList.
  virtual void ReLoadRegisterList();
  // Writes one object record at the current position. ObjOut is nullptr or a
  // TKVPersistFileObject (anything else raises "Object Type <name> is Not Registered").
  virtual void WriteObject(Platform::TObject* ObjOut);
  // Reads one object record at the current position; the new object has OwnerList and
  // OwnerObj as its owners and belongs to the caller. nullptr for a nil record, for a file
  // marked closed, and for a file opened without read access (modes 1 and 15), where nothing
  // is read.
  virtual std::unique_ptr<TKVPersistFileObject> ReadObject(Platform::TObject* OwnerList,
                                                           Platform::TObject* OwnerObj);

  // The class of a register index, with one ReLoadRegisterList attempt for an index beyond
  // the register; nullptr when none.
  TPFClass GetFileObjClass(std::int32_t Reference);
  std::int32_t GetObjectIndex(Platform::TObject* ThisObj) { return RegisterObject(ThisObj); }
  // The class of an existing entry, resolved by name on first use; nullptr beyond the list.
  TPFClass RegFileClassPtr(std::uint16_t Index);
  // A register-list record at the current position, into an empty List (else raises "Read
  // List With Existing Data <count>"); each entry's object is read with List and Owner as
  // owners and belongs to whoever frees List (Tallyrack::FreeSListFO). Nothing happens for a
  // nullptr List, a closed file, or a file opened without read access (modes 1 and 15).
  void ReadObjFlStringList(Tallyrack::TKVStringPtrList* List, Platform::TObject* Owner);
  // Writes List (nullptr: an empty list) as a register-list record at the current position.
  void WriteObjFlStringList(const Tallyrack::TKVStringPtrList* List);
  bool IsObjectStillValid(const Platform::TObject* Obj);
  // The kind of a file from its header: -2 missing or cannot be opened, -1 not an object
  // file, 0 older format, 1 object file with a register list, 2 object file without a
  // register-list offset, or an encrypted database.
  static int ObjectFileFormat(const Bytewell::AnsiString& FName);
  // Size of the stream, 0 without one.
  std::int64_t Size();
  // Sets Opened, CanRead and CanWrite together (file objects without a disk file).
  void SetOpen(bool Value);
  // Copies the process-wide data version pair.
  void SetVersionData();

  bool Opened() const { return FIsOpen; }
  bool CanWrite() const { return FWriteAble; }
  bool CanRead() const { return FReadAble; }
  Platform::TDateTime ObtainFileDate() const { return FFileDate; }
  const Bytewell::AnsiString& FileName() const { return FFileName; }
  std::uint16_t CurrentDbVersion() const { return FCurrentVersion; }
  std::uint16_t LowestDbVersion() const { return FLowestVersion; }
  // The object the last ReadObject returned (not owned through this).
  TKVPersistFileObject* ReadObjectCurInObj() const { return FReadObjectCurInObj; }
  // Resolvers bound to this file, for stored objects that take them from the file they belong
  // to rather than from their owners; once the file is gone they raise "No Db Object File
  // Reference".
  TRegObjFunction RegisterResolver();
  TGetRegClassFunction ClassResolver();

 protected:
  struct TDeferOpen {};
  explicit TKVObjectFile(TDeferOpen);
  // The opening steps of the public constructor.
  void Open(const Platform::UnicodeString& FName, std::uint16_t OpenMode);
  // Writes out the records still waiting in memory (see Writing above). A derived class that
  // reads or writes FTheFile itself calls this first. Raises Platform::EWriteError "Stream
  // write error" when the file takes less; the waiting records are then lost, and the next
  // record or the register list goes where the first of them began.
  void FlushWrites();
  // The file stream for a caller that reads, writes or seeks it itself, between records:
  // waiting records are written out first and from then on every record is written at once,
  // so the stream always holds everything. nullptr once the file is closed.
  Platform::TFileStream* LendStream();

  bool FWriteAble = false;
  bool FReadAble = false;
  bool FIsOpen = false;
  Bytewell::AnsiString FFileName;
  std::int32_t FRegLocation = 0;
  std::int32_t FKeyInt = 0;
  Platform::TDateTime FFileDate = 0;
  TKVPersistFileObject* FReadObjectCurInObj = nullptr;
  // Class name -> class reference per register index. A derived class that must not have a
  // register list written into its file frees it before this class's destructor runs.
  std::unique_ptr<Tallyrack::TKVStringPtrList> FRegisterList;
  std::uint16_t FCurrentVersion = 0;
  std::uint16_t FLowestVersion = 0;
  std::unique_ptr<Platform::TFileStream> FTheFile;
  // Where the object records end: the register list is written no lower than this.
  std::int64_t FRecordsEnd = 8;

 private:
  // Attaches itself to a file and takes the file's resolvers.
  friend class TKVFileObjectOnRawStrm;
  // Names the class it expects of the next record it asks this file for (FExpectedClass).
  friend class TKVPersistFileObject;

  // One read through FReadWindow, for as long as it lives.
  class TWindowRead;

  void PrepareAndOpen(const Platform::UnicodeString& FullName, std::uint16_t OpenMode);
  // Writes the object record of ObjOut to S: its register index, then its Store output.
  void WriteRecord(Platform::TStream& S, Platform::TObject* ObjOut);
  void ReadHeaderAndRegister(std::uint16_t OpenMode);
  void WriteRegisterList();
  void ReadFlStringList(Tallyrack::TKVStringPtrList* List, Platform::TObject* Owner,
                        bool RegisterList);
  void WriteFlStringList(Platform::TStream& S, const Tallyrack::TKVStringPtrList* List);
  // Writes FRecordBuffer at the file's position in one write.
  void WriteBuilt();
  // Builds what Build writes in FRecordBuffer and then writes it in one write; when Build
  // raises, nothing reaches the file.
  void BuildThenWrite(const std::function<void(Platform::TStream&)>& Build);

  // Resolvers handed to objects hold this, not the file: it is cleared when the file goes.
  std::shared_ptr<TKVObjectFile*> FSelf;
  // The record WriteObject is building, while a Store runs; a child that Store hands to this
  // file (WriteStrmObject with the file as destination) belongs inside it.
  Platform::TStream* FBuildingRecord = nullptr;
  // WriteObject's buffer, kept between records so that a small record needs no allocation.
  Platform::TMemoryStream FRecordBuffer;
  // The class the next ReadObject must find (or a class derived from it), set by a parent
  // reading a child field of a known class; nullptr for any class. One record only.
  const Platform::TClassInfo* FExpectedClass = nullptr;
  // Records are read through this window on FTheFile, so that the fields of a record cost no
  // system call each. Reads nest (a parent's Load asking this file for its child);
  // FReadDepth counts them, and only the outermost begins and ends.
  TFileReadWindow FReadWindow;
  int FReadDepth = 0;
  // Bytes read for one record may serve the next, and written records may wait in memory:
  // true unless this is a multi-user database file, which other processes read and write
  // while it is open (and which its own class writes past the stream).
  bool FKeepReadBytes = false;
  // Records written but not yet in the file (write-behind): they belong at FPendingStart, and
  // the file stream's position already stands after them. FRecordsEndBeforePending is where
  // the records ended before the first of them.
  bool FWriteBehind = false;
  std::vector<std::uint8_t> FPending;
  std::int64_t FPendingStart = 0;
  std::int64_t FRecordsEndBeforePending = 0;
};

// Deletes the files matching FileMask dated before ADate, unless ADate is not in the past or
// a matching file is dated more than 10 seconds ahead of now (a clock that cannot be trusted).
// Failures to delete are ignored.
void PurgeFilesOlderThan(const Bytewell::AnsiString& FileMask, Platform::TDateTime ADate);

}  // namespace Keepsake
