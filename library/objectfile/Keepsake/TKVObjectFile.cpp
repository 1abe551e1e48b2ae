#include "Keepsake/TKVObjectFile.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KVPermObjConst.h"
#include "Keepsake/ObjectRecordRules.h"
#include "Keepsake/StreamIO.h"
#include "Platform/Clock.h"
#include "Platform/DebugOutput.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/PositionedIO.h"

namespace Keepsake {

using Bytewell::AnsiString;
using Platform::TObject;
using Platform::UnicodeString;
using Tallyrack::TKVItemValue;
using Tallyrack::TKVStringPtrList;

namespace {

// 8 bytes: the magic and the register-list offset.
constexpr std::int64_t HeaderSize = 8;
// 64 KiB: a thousand small records per write of the file; far above an ordinary record, so
// only a record holding a long string (or a long list) gives its memory back.
constexpr std::int64_t PendingLimit = 65536;
// Waiting records that grew past this (one huge record) give their memory back once written.
constexpr std::int64_t PendingCapacityLimit = 4 * PendingLimit;
// A register-list entry stores its name behind one length byte.
constexpr int MaxEntryNameLength = 255;

// Read only, others may read and write; read/write exclusive; read/write, others may share.
constexpr std::uint16_t ReadSharedMode = Platform::fmOpenRead | Platform::fmShareDenyNone;
constexpr std::uint16_t ExclusiveMode = Platform::fmOpenReadWrite | Platform::fmShareExclusive;
constexpr std::uint16_t MultiUserMode = Platform::fmOpenReadWrite | Platform::fmShareDenyNone;

UnicodeString BackupName(const UnicodeString& FullName) {
  return Platform::ChangeFileExt(FullName, u"_.BkUp");
}

std::string Utf8(const UnicodeString& Text) { return Platform::UnicodeToUtf8(Text); }

// The class a register entry holds, when it holds one of a stored class.
TPFClass StoredClassOf(const TKVItemValue& Value) {
  const Platform::TClassInfo* Class = Value.AsClass();
  if (Class == nullptr || !Class->InheritsFrom(TKVPersistFileObject::StaticClass())) return nullptr;
  return static_cast<TPFClass>(Class);
}

}  // namespace

class TKVObjectFile::TWindowRead {
 public:
  explicit TWindowRead(TKVObjectFile& File) : FFile(File) {
    if (FFile.FReadDepth == 0) {
      FFile.FlushWrites();
      FFile.FReadWindow.Begin(*FFile.FTheFile, FFile.FKeepReadBytes);
    }
    ++FFile.FReadDepth;
  }
  ~TWindowRead() {
    if (--FFile.FReadDepth == 0) FFile.FReadWindow.End();
  }
  TWindowRead(const TWindowRead&) = delete;
  TWindowRead& operator=(const TWindowRead&) = delete;
  Platform::TStream& Stream() { return FFile.FReadWindow; }

 private:
  TKVObjectFile& FFile;
};

TKVObjectFile::TKVObjectFile(const UnicodeString& FName, std::uint16_t OpenMode)
    : FSelf(std::make_shared<TKVObjectFile*>(this)) {
  Open(FName, OpenMode);
}

TKVObjectFile::TKVObjectFile(TDeferOpen) : FSelf(std::make_shared<TKVObjectFile*>(this)) {}

TKVObjectFile::~TKVObjectFile() {
  *FSelf = nullptr;
  try {
    Close();
  } catch (const std::exception& E) {
    Platform::OutputDebugString(u"TKVObjectFile: register list not written on close: " +
                                Platform::Utf8ToUnicode(E.what()));
  }
}

void TKVObjectFile::Open(const UnicodeString& FName, std::uint16_t OpenMode) {
  FReadObjectCurInObj = nullptr;
  if (CurrentVersion() == 0) {
    throw EInvalidPersistentFileAction(
        "SetCurrentVersion must be called before using TKVObjectFile");
  }
  if (FName.size() < 2) {
    throw EInvalidPersistentFileAction("Db File Name must be more than one character::<" +
                                       Utf8(FName) + ">");
  }
  SetVersionData();
  FKeepReadBytes = !ThisIsAMultiUserDbFile();
  FWriteBehind = FKeepReadBytes;
  UnicodeString FullName = FName;
  try {
    FullName = Platform::ExpandFileName(FName);
    PrepareAndOpen(FullName, OpenMode);
    if (!FTheFile) {
      FIsOpen = false;
      return;
    }
    ReadHeaderAndRegister(OpenMode);
    FFileName = AnsiString(FullName);
    FFileDate = Platform::FileDateToDateTime(Platform::FileAge(FullName));
  } catch (const Platform::Exception& E) {
    // Nothing of a failed open may be written back: not the list, not the header.
    FIsOpen = FWriteAble = FReadAble = false;
    FRegisterList.reset();
    FTheFile.reset();
    throw EInvalidPersistentFileAction("File Open Failed::" + E.Message() + "::" + Utf8(FullName));
  }
}

void TKVObjectFile::PrepareAndOpen(const UnicodeString& FullName, std::uint16_t OpenMode) {
  std::uint16_t Mode = ExclusiveMode;
  switch (OpenMode) {
    case fmObjFileRead:
      FTheFile = std::make_unique<Platform::TFileStream>(FullName, ReadSharedMode);
      return;
    case fmObjFileCreate:
      Platform::DeleteFile(FullName);
      break;
    case fmObjFileUpdate:
      break;
    case fmObjFileBackupAndUpdate: {
      const UnicodeString Backup = BackupName(FullName);
      Platform::DeleteFile(Backup);
      if (Platform::RenameFile(FullName, Backup)) Platform::CopyFile(Backup, FullName, true);
      break;
    }
    case fmObjFileBackupAndCreate: {
      const UnicodeString Backup = BackupName(FullName);
      Platform::DeleteFile(Backup);
      Platform::RenameFile(FullName, Backup);
      break;
    }
    case fmDbOpen:
      if (!ThisIsAMultiUserDbFile()) {
        throw EInvalidPersistentFileAction("Illegal use of fmDbOpen Mode");
      }
      Mode = MultiUserMode;
      break;
    default:
      throw EInvalidPersistentFileAction("Unknown Open Mode");
  }
  if (Platform::FileExists(FullName)) {
    FTheFile = std::make_unique<Platform::TFileStream>(FullName, Mode);
  } else {
    const std::uint16_t Sharing = Mode & 0x00F0;
    FTheFile = std::make_unique<Platform::TFileStream>(FullName, Platform::fmCreate | Sharing);
    WriteInt32(*FTheFile, MagicNumber);
    WriteInt32(*FTheFile, 0);
  }
}

void TKVObjectFile::ReadHeaderAndRegister(std::uint16_t OpenMode) {
  FTheFile->SetPosition(0);
  // A file too short for a magic is no object file.
  std::uint8_t Magic[4] = {0, 0, 0, 0};
  if (FTheFile->Read(Magic, 4) != 4)
    throw EInvalidPersistentFileAction("File is Not of Acceptable Type");
  FKeyInt = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(Magic[0]) | (static_cast<std::uint32_t>(Magic[1]) << 8) |
      (static_cast<std::uint32_t>(Magic[2]) << 16) | (static_cast<std::uint32_t>(Magic[3]) << 24));
  if (!MagicNoIsOK(FKeyInt)) throw EInvalidPersistentFileAction("File is Not of Acceptable Type");

  FIsOpen = true;
  FWriteAble = OpenMode != fmObjFileRead;
  FReadAble = OpenMode == fmObjFileRead || OpenMode == fmObjFileUpdate ||
              OpenMode == fmObjFileBackupAndUpdate || OpenMode == fmDbOpen;
  FRegisterList = std::make_unique<TKVStringPtrList>();
  FRegLocation = ReadInt32(*FTheFile);
  const std::int64_t FileSize = FTheFile->Size();
  if (FRegLocation != 0) {
    if (FRegLocation < HeaderSize || FRegLocation >= FileSize) {
      throw EInvalidPersistentFileAction("Register List Offset Out Of Range " +
                                         std::to_string(FRegLocation));
    }
    FTheFile->SetPosition(FRegLocation);
    {
      TWindowRead Read(*this);
      ReadFlStringList(FRegisterList.get(), nullptr, true);
    }
    FTheFile->SetPosition(HeaderSize);
    // New records overwrite the old register list, which is written anew on close.
    if (OpenMode == fmObjFileUpdate || OpenMode == fmObjFileBackupAndUpdate) {
      FTheFile->SetPosition(FRegLocation);
    }
    FRecordsEnd = FRegLocation;
  } else {
    // Never closed after writing: the records may run to the end of the file, so an update
    // appends there instead of writing over them.
    FRecordsEnd = std::max<std::int64_t>(HeaderSize, FileSize);
    const bool Appends = OpenMode == fmObjFileUpdate || OpenMode == fmObjFileBackupAndUpdate;
    FTheFile->SetPosition(Appends ? FRecordsEnd : HeaderSize);
  }
}

void TKVObjectFile::Close() {
  FReadObjectCurInObj = nullptr;
  const bool WriteList = FTheFile && FWriteAble && FRegisterList;
  FIsOpen = FWriteAble = FReadAble = false;
  // Closed whatever happens: a failed list write is reported once, not retried later.
  try {
    FlushWrites();
    if (WriteList) WriteRegisterList();
  } catch (...) {
    FTheFile.reset();
    FRegisterList.reset();
    throw;
  }
  FTheFile.reset();
  FRegisterList.reset();
}

void TKVObjectFile::WriteRegisterList() {
  for (int I = 0; I < FRegisterList->Count(); ++I) FRegisterList->PutItemPointer(I, nullptr);
  // After the last record, never over it: a writer may have read or sought back meanwhile.
  const std::int64_t Location = std::max(FTheFile->Position(), FRecordsEnd);
  if (Location > INT32_MAX) throw EInvalidPersistentFileAction("Object File Too Large");
  FTheFile->SetPosition(Location);
  WriteObjFlStringList(FRegisterList.get());
  FlushWrites();
  // The header points at the list only once the list is complete.
  FTheFile->SetPosition(4);
  WriteInt32(*FTheFile, static_cast<std::int32_t>(Location));
}

bool TKVObjectFile::MagicNoIsOK(std::int32_t Key) {
  return Key == MagicNumber || Key == PrevMagicNumber;
}

TRegObjFunction TKVObjectFile::RegisterResolver() {
  std::shared_ptr<TKVObjectFile*> Self = FSelf;
  return [Self](TObject* Obj) -> std::int32_t {
    if (*Self == nullptr) throw EInvalidPersistentFileAction("No Db Object File Reference");
    return (*Self)->RegisterObject(Obj);
  };
}

TGetRegClassFunction TKVObjectFile::ClassResolver() {
  std::shared_ptr<TKVObjectFile*> Self = FSelf;
  return [Self](std::int32_t Reference) -> TPFClass {
    if (*Self == nullptr) throw EInvalidPersistentFileAction("No Db Object File Reference");
    return (*Self)->GetFileObjClass(Reference);
  };
}

std::int32_t TKVObjectFile::RegisterObject(TObject* Obj) {
  auto* Persistent = dynamic_cast<TKVPersistFileObject*>(Obj);
  if (Persistent == nullptr) return -1;
  Persistent->FRegObjFunct = RegisterResolver();
  if (!FRegisterList) FRegisterList = std::make_unique<TKVStringPtrList>();
  // Byte text, as the class register and the file's list hold names.
  const UnicodeString Name = Bytewell::AnsiString(Obj->ClassName());
  std::int32_t Result = -1;
  for (int I = 0; I < FRegisterList->Count(); ++I) {
    if (FRegisterList->Get(I) != Name) continue;
    Result = I;
    if (StoredClassOf(FRegisterList->GetItemPointer(I)) == nullptr) {
      FRegisterList->PutItemPointer(I, RefClassByClassName(Name));
    }
  }
  if (Result < 0) {
    // Index 0xFFFF is the nil record's marker: a class given it would be written as nil
    // followed by its fields, and the file would no longer read.
    if (FRegisterList->Count() >= NullObjectFlag) {
      throw EInvalidPersistentFileAction("Too Many Classes in Register List");
    }
    TPFClass Class = RefClassByClassName(Name);
    Result = FRegisterList->AddObject(Name, TKVItemValue(Class));
  }
  return Result;
}

bool TKVObjectFile::ThisIsAMultiUserDbFile() { return false; }

void TKVObjectFile::ReLoadRegisterList() {}

void TKVObjectFile::WriteObject(TObject* ObjOut) {
  FReadObjectCurInObj = nullptr;
  if (!FTheFile) throw EInvalidPersistentFileAction("Object File Not Open");
  if (FBuildingRecord != nullptr) {
    // Handed to the file by a Store that is running: its place is where that Store stands.
    WriteRecord(*FBuildingRecord, ObjOut);
    return;
  }
  // The file stream has no buffer of its own: a record written field by field costs a system
  // call per field. Built here first, it reaches the file in one write.
  BuildThenWrite([&](Platform::TStream& S) { WriteRecord(S, ObjOut); });
}

void TKVObjectFile::BuildThenWrite(const std::function<void(Platform::TStream&)>& Build) {
  FRecordBuffer.SetSize(0);
  FBuildingRecord = &FRecordBuffer;
  try {
    Build(FRecordBuffer);
  } catch (...) {
    FBuildingRecord = nullptr;
    FRecordBuffer.Clear();
    throw;
  }
  FBuildingRecord = nullptr;
  WriteBuilt();
}

void TKVObjectFile::WriteBuilt() {
  // The position is the file stream's own count, not a question to the system.
  const std::int64_t Start = FTheFile->Position();
  const std::int64_t Length = FRecordBuffer.Size();
  if (FWriteBehind) {
    if (!FPending.empty() && Start != FPendingStart + static_cast<std::int64_t>(FPending.size())) {
      FlushWrites();
    }
    if (FPending.empty()) {
      FPendingStart = Start;
      FRecordsEndBeforePending = FRecordsEnd;
    }
    const auto* Bytes = FRecordBuffer.Memory();
    FPending.insert(FPending.end(), Bytes, Bytes + Length);
    FTheFile->SetPosition(Start + Length);
    FRecordsEnd = std::max(FRecordsEnd, Start + Length);
    if (Length > PendingLimit) FRecordBuffer.Clear();
    if (static_cast<std::int64_t>(FPending.size()) >= PendingLimit) FlushWrites();
    return;
  }
  try {
    FTheFile->WriteBuffer(FRecordBuffer.Memory(), Length);
  } catch (...) {
    // Part of the record may be on disk: the next record or the register list goes over it.
    FTheFile->SetPosition(Start);
    throw;
  }
  FRecordsEnd = std::max(FRecordsEnd, Start + Length);
  if (Length > PendingLimit) FRecordBuffer.Clear();
}

Platform::TFileStream* TKVObjectFile::LendStream() {
  FlushWrites();
  FWriteBehind = false;
  return FTheFile.get();
}

void TKVObjectFile::FlushWrites() {
  if (FPending.empty() || !FTheFile) return;
  const auto Length = static_cast<std::int64_t>(FPending.size());
  const std::int64_t Written = Platform::WriteAt(*FTheFile, FPendingStart, FPending.data(), Length);
  FPending.clear();
  if (PendingCapacityLimit < static_cast<std::int64_t>(FPending.capacity())) {
    std::vector<std::uint8_t>().swap(FPending);
  }
  if (Written != Length) {
    // Part of them may be on disk: the next record or the register list goes over it.
    FTheFile->SetPosition(FPendingStart);
    FRecordsEnd = FRecordsEndBeforePending;
    throw Platform::EWriteError("Stream write error");
  }
}

void TKVObjectFile::WriteRecord(Platform::TStream& S, TObject* ObjOut) {
  if (ObjOut == nullptr) {
    WriteWord(S, NullObjectFlag);
    return;
  }
  auto* Persistent = dynamic_cast<TKVPersistFileObject*>(ObjOut);
  if (Persistent == nullptr) {
    throw EInvalidPersistentFileAction("Object Type " + std::string(ObjOut->ClassName()) +
                                       " is Not Registered");
  }
  WriteWord(S, StoredRegisterIndex(RegisterObject(Persistent)));
  Persistent->Store(S);
}

std::unique_ptr<TKVPersistFileObject> TKVObjectFile::ReadObject(TObject* OwnerList,
                                                                TObject* OwnerObj) {
  // Without read access no index is read, so there is nothing to make an object from.
  if (!FReadAble || !FTheFile) return nullptr;
  const Platform::TClassInfo* Expected = std::exchange(FExpectedClass, nullptr);
  TWindowRead Read(*this);
  Platform::TStream& S = Read.Stream();
  const std::uint16_t Reference = ReadWord(S);
  if (Reference == NullObjectFlag || !FIsOpen) return nullptr;
  const TObjectNestingLevel Level;
  const TPFClass Class = GetFileObjClass(Reference);
  // Refused before it is made: a record that claims a child of the wrong class must not get
  // to read on with that class's Load.
  if (Class != nullptr && Expected != nullptr && !Class->InheritsFrom(*Expected)) {
    throw EInvalidPersistentFileAction("Unexpected Object Type " + std::string(Class->Name));
  }
  std::unique_ptr<TKVPersistFileObject> Result =
      TKVPersistFileObject::NewPersistentObject(Class, OwnerList, OwnerObj);
  if (!Result) {
    FIsOpen = false;
    std::string Message = "Unregistered Object on Stream Ref No=" + std::to_string(Reference);
    if (FRegisterList && Reference < FRegisterList->Count()) {
      Message += ">>" + Utf8(FRegisterList->Get(Reference));
    }
    throw Platform::Exception(Message + "  ");
  }
  if (dynamic_cast<TKVPersistFileObject*>(OwnerObj) == nullptr) {
    Result->FGetRegClassFunct = ClassResolver();
  }
  Result->Load(S);
  FReadObjectCurInObj = Result.get();
  return Result;
}

TPFClass TKVObjectFile::GetFileObjClass(std::int32_t Reference) {
  const int Count = FRegisterList ? FRegisterList->Count() : 0;
  if (Reference >= 0 && Reference < Count)
    return RegFileClassPtr(static_cast<std::uint16_t>(Reference));
  ReLoadRegisterList();
  if (FRegisterList && FRegisterList->Count() != Count) return GetFileObjClass(Reference);
  return nullptr;
}

TPFClass TKVObjectFile::RegFileClassPtr(std::uint16_t Index) {
  if (!FRegisterList || Index >= FRegisterList->Count()) return nullptr;
  const TKVItemValue Value = FRegisterList->GetItemPointer(Index);
  if (TPFClass Class = StoredClassOf(Value)) return Class;
  TPFClass Class = RefClassByClassName(FRegisterList->Get(Index));
  if (Value.IsNil()) FRegisterList->PutItemPointer(Index, TKVItemValue(Class));
  return Class;
}

void TKVObjectFile::ReadObjFlStringList(TKVStringPtrList* List, TObject* Owner) {
  if (!FTheFile) return;
  TWindowRead Read(*this);
  ReadFlStringList(List, Owner, false);
}

// Reads through FReadWindow: the caller holds a TWindowRead.
void TKVObjectFile::ReadFlStringList(TKVStringPtrList* List, TObject* Owner, bool RegisterList) {
  if (List == nullptr || !FIsOpen || !FTheFile) return;
  // Without read access ReadObject reads nothing of an entry's object record, and the next
  // name would be read out of it: such a file reads no list at all.
  if (!FReadAble && !RegisterList) return;
  if (List->Count() > 0) {
    throw EInvalidPersistentFileAction("Read List With Existing Data " +
                                       std::to_string(List->Count()));
  }
  const std::uint16_t Start = ReadWord(FReadWindow);
  if (Start != ObjRegStringListObjNew && Start != ObjRegStringListObjOld) {
    throw EInvalidPersistentFileAction("Mis Constructed AnsiString Start Reg No= " +
                                       std::to_string(Start));
  }
  const std::uint16_t Count = ReadWord(FReadWindow);
  for (int I = 0; I < Count && FIsOpen; ++I) {
    const std::uint8_t Length = ReadByte(FReadWindow);
    AnsiString Bytes;
    if (Length > 0) {
      Bytes.SetStrLength(Length);
      ReadExact(FReadWindow, Bytes.Pointer(), Length);
    }
    // Each byte one character of its own value: a name holding bytes 0x80-0xFF must read back
    // as the same bytes, or it would never resolve and be rewritten empty on close.
    const UnicodeString Name = Bytes.UnCompressedToUnicode();
    if (RegisterList) {
      // The register's entries map names to classes; an object there would be taken for one.
      const std::uint16_t Reference = ReadWord(FReadWindow);
      if (Reference != NullObjectFlag) {
        throw EInvalidPersistentFileAction("Invalid Register List Entry " + std::to_string(I));
      }
      List->AddObject(Name, TKVItemValue());
      continue;
    }
    std::unique_ptr<TKVPersistFileObject> Object = ReadObject(List, Owner);
    // The list's holder owns the object from here on (FreeSListFO frees it).
    List->AddObject(Name, TKVItemValue(static_cast<TObject*>(Object.release())));
  }
  const std::uint16_t End = ReadWord(FReadWindow);
  if (End != ObjRegStringListEnd) {
    throw EInvalidPersistentFileAction("Mis Constructed AnsiString End Reg No= " +
                                       std::to_string(End));
  }
}

void TKVObjectFile::WriteObjFlStringList(const TKVStringPtrList* List) {
  if (!FTheFile) throw EInvalidPersistentFileAction("Object File Not Open");
  if (FBuildingRecord != nullptr) {
    WriteFlStringList(*FBuildingRecord, List);
    return;
  }
  // Built in memory first, as a record is: the list reaches the file in one write, and a list
  // refused halfway leaves nothing there.
  BuildThenWrite([&](Platform::TStream& S) { WriteFlStringList(S, List); });
}

void TKVObjectFile::WriteFlStringList(Platform::TStream& S, const TKVStringPtrList* List) {
  const int Count = List ? List->Count() : 0;
  if (Count > 0xFFFF) throw EInvalidPersistentFileAction("OverLength String List on File");
  // Every name is checked before the first byte is written, so a refused list leaves nothing.
  std::vector<AnsiString> Names;
  Names.reserve(static_cast<std::size_t>(Count));
  for (int I = 0; I < Count; ++I) {
    Names.emplace_back(List->Get(I));
    // A longer name would not fit its length byte and would misalign every later entry.
    if (Names.back().Length() > MaxEntryNameLength) {
      throw EInvalidPersistentFileAction("OverLength AnsiString on File");
    }
  }
  WriteWord(S, ObjRegStringListObjOld);
  WriteWord(S, static_cast<std::uint16_t>(Count));
  for (int I = 0; I < Count; ++I) {
    const AnsiString& Name = Names[static_cast<std::size_t>(I)];
    WriteByte(S, static_cast<std::uint8_t>(Name.Length()));
    WriteExact(S, Name.Pointer(), Name.Length());
    // S is the record being built, where WriteObject puts what it is handed.
    WriteObject(List->GetItemPointer(I).AsObject());
  }
  WriteWord(S, ObjRegStringListEnd);
}

bool TKVObjectFile::IsObjectStillValid(const TObject* Obj) {
  return TKVPersistFileObject::IsPersistentObjectStillValid(Obj);
}

int TKVObjectFile::ObjectFileFormat(const AnsiString& FName) {
  const UnicodeString Name = FName.UnCompressedToUnicode();
  if (!Platform::FileExists(Name)) return -2;
  std::unique_ptr<Platform::TFileStream> File;
  try {
    File = std::make_unique<Platform::TFileStream>(Name, ReadSharedMode);
  } catch (const Platform::Exception&) {
    return -2;
  }
  std::uint8_t Header[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  const std::int64_t Got = File->Read(Header, 8);
  if (Got < 4) return -1;
  auto Int32At = [&](int Offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Header[Offset]) |
                                     (static_cast<std::uint32_t>(Header[Offset + 1]) << 8) |
                                     (static_cast<std::uint32_t>(Header[Offset + 2]) << 16) |
                                     (static_cast<std::uint32_t>(Header[Offset + 3]) << 24));
  };
  const std::int32_t Magic = Int32At(0);
  if (Magic == PrevMagicNumber) return 0;
  if (Magic == MagicNumber) return Int32At(4) == 0 ? 2 : 1;  // a missing offset reads as 0
  if (Magic == (MagicNumber ^ EncryptMagicNumberWith)) return 2;
  return -1;
}

std::int64_t TKVObjectFile::Size() {
  if (!FTheFile) return 0;
  FlushWrites();
  return FTheFile->Size();
}

void TKVObjectFile::SetOpen(bool Value) { FIsOpen = FReadAble = FWriteAble = Value; }

void TKVObjectFile::SetVersionData() {
  FCurrentVersion = CurrentVersion();
  FLowestVersion = LowestVersion();
}

void PurgeFilesOlderThan(const AnsiString& FileMask, Platform::TDateTime ADate) {
  const std::int64_t Limit = Platform::DateTimeToFileDate(ADate);
  const std::int64_t Present = Platform::DateTimeToFileDate(Platform::Now());
  if (Limit >= Present) return;
  const UnicodeString Mask = FileMask.UnCompressedToUnicode();
  const std::vector<Platform::TFileEntry> Entries = Platform::FindFiles(Mask);
  // 10 seconds of tolerance; a file dated further ahead means the clock cannot be trusted
  // to tell old from new, so nothing is deleted.
  auto Ordinary = [](const Platform::TFileEntry& Entry) {
    return !Entry.IsDirectory && !Entry.Name.empty() && Entry.Name[0] != u'.';  // not hidden
  };
  for (const Platform::TFileEntry& Entry : Entries) {
    if (Ordinary(Entry) && Entry.Age > Present + 10) return;
  }
  const UnicodeString Folder = Platform::ExtractFilePath(Mask);
  for (const Platform::TFileEntry& Entry : Entries) {
    if (Ordinary(Entry) && Entry.Age < Limit) Platform::DeleteFile(Folder + Entry.Name);
  }
}

}  // namespace Keepsake
