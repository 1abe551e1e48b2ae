// TKVMultiUserDBObjectFile: one open multi-user database. Its data file (.VDB) is the object
// file it derives from; beside it lie the prime index (.VIX), the lock file that also holds
// the register list (.VIL), up to 36 supplementary index files (.VX0 ... .VXZ) and the log
// (.log). Several processes, and several database objects in one process, may have one
// database open at once; they exclude each other only through the files: the exclusive open
// of the lock file (the register lock), the lock id written into a locked prime-index record,
// and byte-range locks.
//
// Two-phase construction: construct, then Open(name, mode). Open calls virtual operations
// (LoadIndexs, LogAMessage, ...) that a derived class overrides, and C++ dispatches those to
// the derived class only once its constructor has run. An Open that raises has already run
// the closing steps on whatever it had opened: no file handle or lock is left behind.
// Destroying the object closes the database.
//
// Open modes: 1 and 0xFF00 create a new database (refused when any of its data, prime-index
// or lock file exists); 16 opens an existing one for reading and writing; 17 read only.
//
// Ownership: the database owns its index list with the index objects, the register list, the
// log stream, the control object and its file streams. Threads: one thread at a time per
// database object. Throws Keepsake::EInvalidPersistentFileAction for file and engine errors
// and Platform::Exception where the texts say so.
//
// The sixteen virtual operations keep their order: 0-5 are TKVObjectFile's, 6-15 follow.
//
// Of the parts the header names, TDbRegisterLock also keeps a bulk update's and a new object's
// hold, the lock ids and a session's lock; TDbSupIndexSet the raw marks of the indexes.

#include "Sharevault/TKVMultiUserDBObjectFile.h"

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/ForkGeneration.h"
#include "Platform/TFileStream.h"
#include "Sharevault/DbFileSet.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineClasses.h"
#include "Sharevault/ProcessLockId.h"
#include "Sharevault/SharevaultUnit.h"
#include "Sharevault/TClassIndexRef.h"
#include "Sharevault/TDbFreeSpaceObject.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// How long an open waits for a pack of the database to end before it is refused: a pack of a
// small database takes well under a second, one of some gigabytes a few minutes.
constexpr std::int64_t PackWaitMs = 30000;
// A pack is asked about this often while an open waits (in the kernel, it is taken at once).
constexpr std::int64_t PackPollMs = 50;

// A pack (the maintenance program's) keeps the data file to itself from its start to its end,
// also across the moment its new data file takes the old one's place; nothing else keeps it so
// for more than a moment. An open meets the database either before the pack or after it: it
// waits for the pack to end, up to PackWaitMs, and is then refused. The data file is held here,
// shared, until the caller's own open of it stands, so that no pack starts in between; nullptr
// when it cannot be opened at all (the caller's open says why).
std::unique_ptr<Platform::TFileStream> WaitOutAPack(const AnsiString& DataName) {
  const Platform::UnicodeString Name = ToPlatformName(DataName);
  try {
    return std::make_unique<Platform::TFileStream>(
        Name, Platform::fmOpenRead | Platform::fmShareDenyNone,
        Platform::TShareWait{PackWaitMs, PackPollMs, true});
  } catch (const Platform::EStreamError&) {
    if (Platform::FileHeldExclusively(Name)) {
      throw EInvalidPersistentFileAction("Database " + DataName.ToStdString() +
                                         " is being packed: open it again when the pack has "
                                         "ended");
    }
    return nullptr;
  }
}

}  // namespace

TKVMultiUserDBObjectFile::TKVMultiUserDBObjectFile()
    : TKVObjectFile(TDeferOpen{}), FOpenedInFork(Platform::ForkGeneration()) {}

TKVMultiUserDBObjectFile::~TKVMultiUserDBObjectFile() { CloseSteps(); }

// Opens or creates the database named FName (its extension is replaced) in OpenMode. A
// database is created only under a base name of at most MaxDbBaseNameBytes (DbFileSet.h),
// so that every file the engine makes beside it fits a file name: a longer one raises
// EInvalidPersistentFileAction "Database Name too long :: " + the data file's name.
void TKVMultiUserDBObjectFile::Open(const AnsiString& FName, std::uint16_t OpenMode) {
  try {
    OpenSteps(FName, OpenMode);
  } catch (...) {
    CloseSteps();
    throw;
  }
}

bool TKVMultiUserDBObjectFile::UsedWhereOpened() const {
  return FOpenedInFork == Platform::ForkGeneration();
}

AnsiString TKVMultiUserDBObjectFile::ForkedUseText() const {
  return "Database opened by the process this one was forked from :: " + FileName() +
         " :: open it again in this process";
}

void TKVMultiUserDBObjectFile::CheckUsedWhereOpened() const {
  if (!UsedWhereOpened()) throw EInvalidPersistentFileAction(ForkedUseText().ToStdString());
}

void TKVMultiUserDBObjectFile::OpenSteps(const AnsiString& FName, std::uint16_t OpenMode) {
  FClosed = false;
  FOpenedInFork = Platform::ForkGeneration();
  FReadOnly = OpenMode == DbOpenReadOnly;
  ++GlobalDBCounter();
  FCounted = true;
  GetListofIndexObjects();
  SetLogFileName(FromPlatformName(Platform::ChangeFileExt(ToPlatformName(FName), u".log")));

  const Platform::UnicodeString Expanded = Platform::ExpandFileName(ToPlatformName(FName));
  const AnsiString DataName =
      ResolveDbFile(FromPlatformName(Platform::ChangeFileExt(Expanded, u".VDB")));
  FPrimeIndex.SetFileName(
      ResolveDbFile(FromPlatformName(Platform::ChangeFileExt(Expanded, u".VIX"))));
  FFileObjectLockName = ResolveDbFile(FromPlatformName(Platform::ChangeFileExt(Expanded, u".VIL")));

  std::uint16_t FileMode = Keepsake::fmDbOpen;
  switch (OpenMode) {
    case DbCreate:
    case DbCreateAlt:
      // A base name too long for the names of the files the engine makes beside the database
      // (its index files' new lists among them) would make a database that can save nothing.
      if (!DbBaseNameFits(ToPlatformName(DataName))) {
        throw EInvalidPersistentFileAction("Database Name too long :: " + DataName.ToStdString());
      }
      // Nothing is written before all three names are known to be free.
      for (const AnsiString* Name :
           {&DataName, static_cast<const AnsiString*>(&FPrimeIndex.FileName()),
            static_cast<const AnsiString*>(&FFileObjectLockName)}) {
        if (DbFileExists(*Name)) {
          throw EInvalidPersistentFileAction("Attempt to Recreate Existing Database File " +
                                             Name->ToStdString());
        }
      }
      CreateFileSet();
      break;
    case DbOpenReadWrite:
      if (!DbFileExists(DataName)) {
        throw EInvalidPersistentFileAction("Cannot open database No File :: " +
                                           DataName.ToStdString());
      }
      break;
    case DbOpenReadOnly:
      FileMode = Keepsake::fmObjFileRead;
      break;
    default:
      throw EInvalidPersistentFileAction("Unknown Open Mode for Database");
  }

  const bool LockFileExists = DbFileExists(FFileObjectLockName);
  if (!LockFileExists) {
    LogAMessage("Opening database without Lock File " + FFileObjectLockName);
    if (!DbFileExists(DataName)) {
      throw EInvalidPersistentFileAction("Cannot open database No File :: " +
                                         DataName.ToStdString());
    }
  }

  {
    const std::unique_ptr<Platform::TFileStream> PackGuard =
        OpenMode == DbCreate || OpenMode == DbCreateAlt ? nullptr : WaitOutAPack(DataName);
    TKVObjectFile::Open(ToPlatformName(DataName), FileMode);
  }
  OpenPrimeIndex(OpenMode);

  std::unique_ptr<Platform::TStream> LockStream;
  try {
    // A prime-index rebuild above may have rebuilt a missing lock file already.
    if (LockFileExists || DbFileExists(FFileObjectLockName)) {
      LoadRegisterList(LockStream, false);
    } else if (!RecoverRegisterListFromMainFile()) {
      throw EInvalidPersistentFileAction("Database LockFile " + FFileObjectLockName.ToStdString() +
                                         " is missing");
    }
  } catch (...) {
    LockStream.reset();
    FRegisterLock.SetHeld(false);
    throw;
  }
  LockStream.reset();
  FRegisterLock.SetHeld(false);

  FRegisterLock.SetProcessLockId(NewProcessLockID(this));
  // The register list may be out of reach for a moment (another process holds the register
  // lock): the database still opens, and the control object's search below bars again.
  for (Keepsake::TPFClass Barred : {TRemDbControlObj::ClassRef(), TDbEmailCoreObj::ClassRef()}) {
    try {
      BarClassFromEncryption(Barred);
    } catch (const Platform::Exception& E) {
      LogAMessage("BarClassFromEncryption::" + AnsiString(E.what()));
    }
  }
  if (!FRemoteFile) FindControlObject();
}

void TKVMultiUserDBObjectFile::CreateFileSet() {
  std::unique_ptr<Platform::TStream> LockStream = std::make_unique<Platform::TFileStream>(
      ToPlatformName(FFileObjectLockName), Platform::fmCreate | Platform::fmShareExclusive);
  BuildNewLockFile(LockStream);
  try {
    LoadRegisterList(LockStream, true);
    WriteIndexFile();
  } catch (...) {
    LockStream.reset();
    FRegisterLock.SetHeld(false);
    throw;
  }
  LockStream.reset();
  FRegisterLock.SetHeld(false);
}

void TKVMultiUserDBObjectFile::OpenPrimeIndex(std::uint16_t OpenMode) {
  // A create has written the prime index through a handle of its own: that one is closed
  // here, so the database holds exactly one open of its prime index.
  FPrimeIndex.CloseFile();
  LoadIndexs();
  const std::uint16_t Mode = OpenMode == DbOpenReadOnly
                                 ? Platform::fmOpenRead | Platform::fmShareDenyNone
                                 : Platform::fmOpenReadWrite | Platform::fmShareDenyNone;
  try {
    FPrimeIndex.SetFileName(ResolveDbFile(FPrimeIndex.FileName()));
    FPrimeIndex.OpenFile(FPrimeIndex.FileName(), Mode);
  } catch (const Platform::Exception&) {
    FPrimeIndex.CloseFile();
  }
  if (!FPrimeIndex.IsOpen()) {
    // A rebuild makes and deletes files: a database opened read only is only read.
    if (OpenMode == DbOpenReadOnly) {
      throw EInvalidPersistentFileAction("Index File " + FPrimeIndex.FileName().ToStdString() +
                                         " Not Valid");
    }
    RecoverIndexs();
  }
  BuildIndexRefList();
  if (OpenMode != DbOpenReadOnly) CheckIndexCoversDataFile();
}

void TKVMultiUserDBObjectFile::FindControlObject() {
  try {
    if (BarClassFromEncryption(TRemDbControlObj::ClassRef())) {
      LogAMessage("TRemDbControlObj missed BarClassFromEncryption");
    }
    AnsiString Note = "Corrupt Object";
    FDBRemControlObj = dynamic_cast<TRemDbControlObj*>(
        NextPrevObjectByClass(TRemDbControlObj::ClassRef(), false, true, true));
    std::unique_ptr<TRemDbControlObj> Blank;
    if (FDBRemControlObj == nullptr) {
      Blank = CreateBlankDBRemControlObj();
      FDBRemControlObj = Blank.get();
      Note = "New File";
    }
    if (FDBRemControlObj != nullptr && !FDBRemControlObj->FCameFromDb) {
      FDBRemControlObj->FDbFilename = FileName();
      try {
        WriteIndexedObject(FDBRemControlObj);
      } catch (...) {
        // Handed to its index object before the save, a new control object belongs to it
        // from then on; one that never got that far is freed here.
        if (Blank && Blank->IndexObj() != nullptr && Blank->IndexObj()->GetObject() == Blank.get())
          static_cast<void>(Blank.release());
        throw;
      }
      static_cast<void>(Blank.release());  // its index object holds it now
      LogAMessage(Note + "::New FDBRemControlObj for " + FileName());
    }
  } catch (const std::exception& E) {
    FDBRemControlObj = nullptr;
    LogAMessage(AnsiString("FDBRemControlObj := nil ") + AnsiString(E.what()));
  }
}

void TKVMultiUserDBObjectFile::CloseSteps() {
  if (FClosed) return;
  FClosed = true;
  if (FCounted) --GlobalDBCounter();
  FCounted = false;
  // The lock release is a step of its own: a failure before it must not leave this
  // database's ids in the prime index, where others would find its records locked for good.
  // In a process forked from the one that opened this object, the locks are the parent's:
  // nothing is written or let go here, the descriptors are only closed.
  if (UsedWhereOpened()) {
    try {
      ReleaseAllLocks();
    } catch (...) {
    }
  }
  FPrimeIndex.CloseWithList();
  FPrimeIndex.ForgetNumbersLockedBefore();
  FPrimeIndex.DatedRecords().reset();
  FClassIndexs.reset();
  // The list goes before the object file closes, so the data file gets no register list.
  FRegisterList.reset();
  FRegisterLock.DropHolds();
  FEmailSender.BackupCopies().clear();
  FEncryption.ClearBarred();
  FDBRemControlObj = nullptr;  // freed with the index list, which held it
  FFreeSpaceObj.reset();
  FSupIndexSet.DropAll();
  CloseLogFile();
  try {
    Close();
  } catch (...) {
  }
}

// Also True for the encrypted magic, which sets Encrypted.
bool TKVMultiUserDBObjectFile::MagicNoIsOK(std::int32_t Key) {
  if (TKVObjectFile::MagicNoIsOK(Key)) return true;
  if (Key == (Keepsake::MagicNumber ^ Keepsake::EncryptMagicNumberWith)) {
    FEncryption.SetEncrypted(true);
    return true;
  }
  return false;
}

// A database stores objects only through their object numbers: always raises
// "Use WriteIndexedObject".
void TKVMultiUserDBObjectFile::WriteObject(Platform::TObject* ObjOut) {
  WriteIndexedObject(dynamic_cast<Keepsake::TKVPersistFileObject*>(ObjOut));
  throw EInvalidPersistentFileAction("Use WriteIndexedObject");
}

std::unique_ptr<TRemDbControlObj> TKVMultiUserDBObjectFile::CreateBlankDBRemControlObj() {
  return std::make_unique<TRemDbControlObj>(nullptr, nullptr);
}

void TKVMultiUserDBObjectFile::ResetDb() {
  FPrimeIndex.SetRebuilding(false);
  // Every cached object goes with the index list, the control object among them.
  FPrimeIndex.DropList(FRegisterLock.ProcessLockId());
  GetListofIndexObjects();
  // Reading a number brings the new list up to date with the prime index; the object read is
  // not kept. That is all the read is for: an object 5 that cannot be read is already in the
  // log, and must not fail the reset (nor the end of a bulk update, whose work is done).
  try {
    if (TKVMultiUserDbBaseObj* Fifth = ReadFileObjectByIndex(5)) {
      if (TKVIndexObject* Index = Fifth->IndexObj()) Index->SetObject(nullptr);
    }
  } catch (const Platform::Exception&) {
  }
  if (BarClassFromEncryption(TRemDbControlObj::ClassRef())) {
    LogAMessage("Reset Db before Baring Encryption");
  }
  FDBRemControlObj = dynamic_cast<TRemDbControlObj*>(
      NextPrevObjectByClass(TRemDbControlObj::ClassRef(), false, true, true));
  if (FDBRemControlObj == nullptr) LogAMessage("ResetDb no FDBRemControlObj");
}

// Sends a transaction text to the server and returns its reply; a local database sends
// nothing and answers an empty text.
AnsiString TKVMultiUserDBObjectFile::DispatchTransaction(const AnsiString&) { return {}; }

AnsiString TKVMultiUserDBObjectFile::ServerDbName() { return FileName(); }

bool TKVMultiUserDBObjectFile::BulkUpdateInProgress() {
  return FRegisterLock.BulkUpdateInProgress();
}

}  // namespace Sharevault
