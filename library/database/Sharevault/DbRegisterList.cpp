// The register list of a database and the lock file that holds it.
//
// Lock file (.VIL), little-endian, written from offset 0:
//   0        Word   11113 (start marker)
//   2        Int32  number of entries n
//   6        n x    Int32 byte length len, then len bytes of the class name (no terminator)
//   after    Word   11114 (end marker)
// The file is rewritten from offset 0 and never shortened, so the tail of an earlier, longer
// list may follow the end marker: readers stop at the marker.
//
// Entry i names the class whose register index is i. Entries are only ever appended, and
// only by the holder of the register lock, which is the exclusive open of this file: so every
// process that reloads the list under the lock before appending agrees on every index.

#include <cstring>
#include <string_view>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KVPermObjConst.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;
using Tallyrack::TKVStringPtrList;

namespace {

// A class's name as the register list holds it: byte text, one code unit per byte, as the lock
// file is read, so that a name is written back, and sent to a server, byte for byte.
Platform::UnicodeString ClassNameText(Keepsake::TPFClass AClass) {
  return AnsiString(std::string_view(AClass->Name));
}

// How long readers and lockers wait for a lock file another open holds (5 s): in the kernel,
// taking the file the moment its holder lets it go (the register lock is held for some tens of
// microseconds at a time, by one new object after another); under a test's pause, asking
// again after pauses that grow from a few tens of microseconds to 2 ms.
constexpr Platform::TShareWait LockFileWait{5000, 2, true};
// A create of the lock file is tried 10 times, 500 ms apart.
constexpr int LockFileCreateTries = 10;
constexpr int LockFileCreatePauseMs = 500;

void AppendLE(std::string& Out, std::uint32_t Value, int Width) {
  for (int I = 0; I < Width; ++I) Out.push_back(static_cast<char>(Value >> (8 * I)));
}

// Reads the lock-file form through one buffer: the whole list of a lock file arrives with its
// first read (one system call instead of one per field, and no question for the file's
// size). More is read only while the list asks for bytes the buffer does not hold; a read
// that gives nothing is the end of the stream, and asking past it is "Stream read error", as
// a short ReadBuffer is. A length word from a damaged file therefore never makes it allocate
// more than the file holds.
class TLockFileReader {
 public:
  explicit TLockFileReader(Platform::TStream& S) : FStream(S) { S.SetPosition(0); }

  std::uint32_t Word(int Width) {
    std::uint8_t Bytes[4] = {};
    Take(Bytes, Width);
    std::uint32_t Value = 0;
    for (int I = 0; I < Width; ++I) Value |= static_cast<std::uint32_t>(Bytes[I]) << (8 * I);
    return Value;
  }

  void Take(void* Out, std::int64_t Count) {
    const std::string_view Bytes = Next(Count);
    if (!Bytes.empty()) std::memcpy(Out, Bytes.data(), Bytes.size());
  }

  // The next Count bytes (none for Count 0 or less), valid until the next call. The buffer
  // grows only by what the stream gives: a count from a damaged file fails at the stream's
  // end without anything of its size having been made.
  std::string_view Next(std::int64_t Count) {
    if (Count <= 0) return {};
    while (static_cast<std::int64_t>(FBuffer.size() - FAt) < Count) {
      const std::size_t Held = FBuffer.size();
      FBuffer.resize(Held + ReadPiece);
      const std::int64_t N = FStream.Read(FBuffer.data() + Held, ReadPiece);
      FBuffer.resize(Held + static_cast<std::size_t>(N > 0 ? N : 0));
      if (N <= 0) throw Platform::EReadError("Stream read error");
    }
    const std::string_view Bytes(reinterpret_cast<const char*>(FBuffer.data()) + FAt,
                                 static_cast<std::size_t>(Count));
    FAt += static_cast<std::size_t>(Count);
    return Bytes;
  }

 private:
  // 8 KiB: the register list of a database with a few hundred classes.
  static constexpr std::int64_t ReadPiece = 8192;
  Platform::TStream& FStream;
  std::vector<std::uint8_t> FBuffer;
  std::size_t FAt = 0;
};

}  // namespace

// The lock-file form of a list, written from / read from position 0.
void TKVMultiUserDBObjectFile::NonObjStgListToStm(const TKVStringPtrList& List,
                                                  Platform::TStream& S) {
  std::string Out;
  AppendLE(Out, Keepsake::ObjRegStringListObjOld, 2);
  AppendLE(Out, static_cast<std::uint32_t>(List.Count()), 4);
  for (int I = 0; I < List.Count(); ++I) {
    const AnsiString Name(List.Get(I));
    AppendLE(Out, static_cast<std::uint32_t>(Name.Length()), 4);
    Out.append(Name.View());
  }
  AppendLE(Out, Keepsake::ObjRegStringListEnd, 2);
  S.SetPosition(0);
  S.WriteBuffer(Out.data(), static_cast<std::int64_t>(Out.size()));
}

void TKVMultiUserDBObjectFile::StmToNonObjStgList(TKVStringPtrList& List, Platform::TStream& S) {
  List.Clear();
  TLockFileReader In(S);
  const std::uint32_t Start = In.Word(2);
  if (Start != Keepsake::ObjRegStringListObjOld) {
    throw EInvalidPersistentFileAction("Mis Constructed ansistring Start Reg No= " +
                                       std::to_string(Start));
  }
  const auto Count = static_cast<std::int32_t>(In.Word(4));
  for (std::int32_t I = 0; I < Count; ++I) {
    // The length comes from a file: a value beyond the file's end is damage, not a name, and
    // the reader refuses it before anything of that size is made.
    List.Add(AnsiString(In.Next(static_cast<std::int32_t>(In.Word(4)))));
  }
  const std::uint32_t End = In.Word(2);
  if (End != Keepsake::ObjRegStringListEnd) {
    throw EInvalidPersistentFileAction("Mis Constructed ansistring End Reg No= " +
                                       std::to_string(End));
  }
}

// Opens the lock file, exclusively with LockWish (that is the register lock), else shared
// for reading; waits up to 5 s while another open holds it. A locker that finds no lock file
// puts it back (RecoverLockFileHeld). nullptr when it stayed held or is not there.
std::unique_ptr<Platform::TStream> TKVMultiUserDBObjectFile::OpenLockFileStream(bool LockWish) {
  // A locker needs the file to itself; a reader shares it with other readers and keeps a
  // locker out while it reads.
  const std::uint16_t Mode = LockWish ? Platform::fmOpenReadWrite | Platform::fmShareExclusive
                                      : Platform::fmOpenRead | Platform::fmShareDenyWrite;
  // A locker takes the lock file kept open since the last take again, when its name still
  // stands for it (TDbRegisterLock::TakeIdleLockFile).
  if (std::unique_ptr<Platform::TFileStream> Idle =
          LockWish ? FRegisterLock.TakeIdleLockFile() : nullptr;
      Idle && Idle->FileName() == ToPlatformName(FFileObjectLockName)) {
    try {
      if (Idle->RetakeShareLock(LockFileWait)) return Idle;
    } catch (const Platform::EStreamError&) {
      return nullptr;  // held by another open through the whole wait
    }
  }
  const auto TryOpen = [Mode](const AnsiString& Name) -> std::unique_ptr<Platform::TStream> {
    try {
      return std::make_unique<Platform::TFileStream>(ToPlatformName(Name), Mode, LockFileWait);
    } catch (const Platform::EStreamError&) {
      return nullptr;
    }
  };
  // The name as spelt is opened without first asking whether the file exists; only a refused
  // open asks, to tell a file that another open held through the whole wait from one that is
  // not there (no wait at all) or that exists in another letter case (open that one).
  if (auto Opened = TryOpen(FFileObjectLockName)) return Opened;
  const AnsiString Name = ExistingDbFile(FFileObjectLockName);
  if (!Name.IsEmpty()) return Name == FFileObjectLockName ? nullptr : TryOpen(Name);
  // The lock file went while the database was open. A locker puts it back, holding it from
  // the start, rather than write without the register lock; when another process put it back
  // first, that one is taken.
  if (!LockWish) return nullptr;
  if (auto Recovered = RecoverLockFileHeld()) return Recovered;
  return DbFileExists(FFileObjectLockName) ? TryOpen(FFileObjectLockName) : nullptr;
}

// Reads the register list from the lock file. With LockWish the register lock is taken
// and the open stream left in LockStream, for BuildNewLockFile to release. TimeOut: the
// whole-database lock time-out in seconds (0: its default).
bool TKVMultiUserDBObjectFile::LoadRegisterList(std::unique_ptr<Platform::TStream>& LockStream,
                                                bool LockWish, std::int32_t TimeOut) {
  CheckUsedWhereOpened();
  if (FRemoteFile) return LoadRegisterListRemote(LockStream, LockWish);
  bool Result = false;
  auto Finish = [&] {
    if (!LockWish) LockStream.reset();
    FRegisterLock.SetHeld(LockStream != nullptr);
  };
  try {
    // The control object adds its holder and time-out to the lock file's open; while it is
    // being written itself, the lock file is opened directly (it would wait on itself), and so
    // it is by a database opened read only, which writes nothing and takes no lock of a record.
    if (FDBRemControlObj != nullptr && FDBRemControlObj->ControlDb() == this &&
        !FRegisterLock.SavingControl() && !FReadOnly) {
      FDBRemControlObj->AquireRegisterLock(LockStream, LockWish, TimeOut);
    } else if (!LockStream) {
      LockStream = OpenLockFileStream(LockWish);
    }
    if (LockStream) {
      if (LockWish && FRegisterLock.ListNotNeeded() && FRegisterList) {
        // Read only when a step under this hold needs it (TDbRegisterLock::ListUnreadIn).
        FRegisterLock.ForgetListAsRead();
        FRegisterLock.NoteListUnread(LockStream.get());
      } else {
        if (!FRegisterList) FRegisterList = std::make_unique<TKVStringPtrList>();
        StmToNonObjStgList(*FRegisterList, *LockStream);
        if (LockWish) {
          FRegisterLock.NoteListAsRead(FRegisterList.get(), FRegisterList->Count(),
                                       LockStream.get());
        }
      }
      Result = true;
    }
  } catch (const Platform::Exception& E) {
    Finish();
    throw Platform::Exception("LoadRegisterList::" + E.Message());
  }
  Finish();
  return Result;
}

// Reads the register list from the held lock file when its take left it unread. A file that
// does not read leaves the list in memory as it was and the file's unread, so that nothing is
// written back over it at the release.
void TKVMultiUserDBObjectFile::ReadListUnderHold() {
  Platform::TStream* In = FRegisterLock.ListUnreadIn();
  if (In == nullptr) return;
  TKVStringPtrList Read;
  try {
    StmToNonObjStgList(Read, *In);
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("LoadRegisterList::" + E.Message());
  }
  if (!FRegisterList) FRegisterList = std::make_unique<TKVStringPtrList>();
  FRegisterList->Clear();
  for (int I = 0; I < Read.Count(); ++I) FRegisterList->Add(Read.Get(I));
  FRegisterLock.NoteListUnread(nullptr);
  FRegisterLock.NoteListAsRead(FRegisterList.get(), FRegisterList->Count(), In);
}

// Writes the register list into the lock file through LockStream (creating the file when
// LockStream is empty) and closes it, which releases the register lock.
bool TKVMultiUserDBObjectFile::BuildNewLockFile(std::unique_ptr<Platform::TStream>& LockStream) {
  bool Result = false;
  bool ListUnread = false;
  // A lock file made here holds no list yet, whatever stream once stood at this address.
  if (!LockStream) FRegisterLock.ForgetListAsRead();
  try {
    for (int Try = 0; !LockStream && Try < LockFileCreateTries; ++Try) {
      if (FRemoteFile) {
        LockStream = std::make_unique<Platform::TMemoryStream>();
        break;
      }
      try {
        // An existing file is emptied only once its exclusive lock is granted.
        LockStream = std::make_unique<Platform::TFileStream>(
            ToPlatformName(ResolveDbFile(FFileObjectLockName)),
            Platform::fmCreate | Platform::fmShareExclusive);
      } catch (const Platform::EStreamError&) {
        Platform::Delay(LockFileCreatePauseMs);
      }
    }
    if (LockStream) {
      if (!FRegisterList) FRegisterList = std::make_unique<TKVStringPtrList>();
      // The list goes back into the file only when it changed under this hold; a list left
      // unread was not changed.
      ListUnread = FRegisterLock.ListUnreadIn() == LockStream.get();
      if (FRemoteFile ||
          (!ListUnread && !FRegisterLock.ListAsRead(FRegisterList.get(), FRegisterList->Count(),
                                                    LockStream.get()))) {
        NonObjStgListToStm(*FRegisterList, *LockStream);
      }
      FRegisterLock.ForgetListAsRead();
      if (FRemoteFile && dynamic_cast<Platform::TMemoryStream*>(LockStream.get()) != nullptr) {
        const AnsiString Reply = DispatchTransaction(BuildNewLockFileTransaction(*LockStream));
        if (!Reply.IsEmpty()) {
          throw EInvalidPersistentFileAction("BuildNewLockFile::" + Reply.ToStdString());
        }
      }
      Result = true;
    }
  } catch (...) {
    LockStream.reset();
    FRegisterLock.ForgetListAsRead();
    FRegisterLock.SetHeld(false);
    throw;
  }
  // The saved copy of the register list follows every write of the list, and the holding
  // recorded in the control object ends with the lock. That store runs while the lock file is
  // still held: so every store of the control object made under the register lock is one at
  // a time, and none is refused for another's store made in the same instant. The stream is
  // taken out of the caller's variable first: when that variable is the bulk update's, the
  // bulk update is over from here, while the lock is still held for the store.
  std::unique_ptr<Platform::TStream> Held = std::move(LockStream);
  auto RefreshControl = [this, ListUnread] {
    if (FDBRemControlObj == nullptr || !FRegisterList) return;
    try {
      // A list left unread is the file's as the control object saved it last: only the
      // holding can change.
      if (ListUnread) {
        FDBRemControlObj->ReleaseRegisterLock();
      } else {
        FDBRemControlObj->RefreshLockFile(*FRegisterList);
      }
    } catch (const Platform::Exception&) {
      // The lock itself is given back; the record of it lapses with its time-out.
    }
  };
  if (Held) {
    FRegisterLock.SetHeld(true);  // a block the store appends goes under this hold
    RefreshControl();
  }
  // Letting go of the lock file's share lock is what ends the register lock.
  FRegisterLock.LetGo(std::move(Held));
  FRegisterLock.SetHeld(false);
  if (!Result) RefreshControl();
  return Result;
}

// Reloads the register list from the lock file unless the register lock is held.
void TKVMultiUserDBObjectFile::ReLoadRegisterList() {
  if (FRegisterLock.Held()) {
    ReadListUnderHold();
    return;
  }
  TKVObjectFile::ReLoadRegisterList();
  FRegisterList.reset();
  std::unique_ptr<Platform::TStream> Fresh;
  LoadRegisterList(Fresh, false);
}

// The register list, loaded first when absent.
TKVStringPtrList* TKVMultiUserDBObjectFile::RegisterList() {
  if (!FRegisterList || FRegisterLock.ListUnreadIn() != nullptr) ReLoadRegisterList();
  return FRegisterList.get();
}

std::int32_t TKVMultiUserDBObjectFile::FindClass(Keepsake::TPFClass AClass) {
  if (!FRegisterList) return -1;
  const Platform::UnicodeString Name = ClassNameText(AClass);
  for (int I = 0; I < FRegisterList->Count(); ++I) {
    if (FRegisterList->Get(I) == Name) return I;
  }
  return -1;
}

// Finds or appends AClass in the list in memory (the object file's own registration).
std::int32_t TKVMultiUserDBObjectFile::AppendClass(Keepsake::TPFClass AClass,
                                                   Platform::TObject* Obj) {
  if (Obj != nullptr) return TKVObjectFile::RegisterObject(Obj);
  if (!FRegisterList) FRegisterList = std::make_unique<TKVStringPtrList>();
  const std::int32_t Found = FindClass(AClass);
  if (Found >= 0) return Found;
  return FRegisterList->AddObject(ClassNameText(AClass), Tallyrack::TKVItemValue(AClass));
}

// The register index of AClass (Obj: an instance of it, or nullptr), appending it under
// the register lock when new.
std::int32_t TKVMultiUserDBObjectFile::RegisterStoredClass(Keepsake::TPFClass AClass,
                                                           Platform::TObject* Obj) {
  if (AClass == nullptr) return -1;
  if (!FRegisterList) ReLoadRegisterList();
  if (FindClass(AClass) >= 0) return AppendClass(AClass, Obj);
  if (FRemoteFile) return RegisterStoredClassRemote(AClass, Obj);
  if (FRegisterLock.Held()) {
    // Another process may have added classes since the list was read: found or appended in
    // the list as the held file has it.
    ReadListUnderHold();
    return AppendClass(AClass, Obj);
  }
  if (BulkUpdateInProgress()) return AppendClass(AClass, Obj);
  // Another process may have added classes since the list was read: reload under the lock,
  // then find or append, so that every process agrees on every index.
  std::unique_ptr<Platform::TStream> LockStream;
  {
    const TDbRegisterLock::TShortHold Short(FRegisterLock);
    if (!LoadRegisterList(LockStream, true, 0)) return -1;
  }
  std::int32_t Result = -1;
  try {
    Result = AppendClass(AClass, Obj);
  } catch (...) {
    BuildNewLockFile(LockStream);
    throw;
  }
  BuildNewLockFile(LockStream);
  return Result;
}

// The register index of Obj's class, adding a new class under the register lock; -1 for
// anything that is not a stored object. A class that cannot be added (the register lock
// was not had) raises "RegisterObject Failed::" + class name, so that no stream is ever
// written with a class index of -1.
std::int32_t TKVMultiUserDBObjectFile::RegisterObject(Platform::TObject* Obj) {
  auto* Persistent = dynamic_cast<Keepsake::TKVPersistFileObject*>(Obj);
  if (Persistent == nullptr) return -1;
  const std::int32_t Index = RegisterStoredClass(&Persistent->PersistClassType(), Obj);
  // Every stream writer asks here for the Word that opens an object record. A -1 written
  // there reads back as the nil object 0xFFFF: the object would be lost while its save
  // reported success, so a class that could not be added stops the write instead.
  if (Index < 0) {
    throw EInvalidPersistentFileAction("RegisterObject Failed::" + std::string(Obj->ClassName()));
  }
  return Index;
}

}  // namespace Sharevault
