// Rebuilding a lost or emptied lock file (.VIL) from the copy of the register list that the
// control object keeps in the data file.
//
// The control object is found by reading the blocks in number order and taking the first
// whose stream carries the control flag (TRemDbControlObj::LoadFromRawIndex). A lock file
// still there (one whose list is empty, or one another process made meanwhile) is not
// overwritten: it is moved aside to <base>0.vib, or the first of <base>1.vib, <base>2.vib ...
// that no other file holds; the move never replaces a file, so two processes moving at once
// each keep their own copy. The new lock file is then created under the exclusive open that is
// the register lock, and the saved list written into it in the lock-file form (DbRegisterList.cpp).
//
// A lock file that went while the database was open is put back at the next take of the
// register lock (RecoverLockFileHeld): made under a name of its own, held, filled from the
// saved list as stored then, and moved into place without replacing; the take holds it.
//
// Inside an index rebuild this object holds the lock file already, through its bulk update: it
// moves the file it holds itself (its own hold must not refuse the move) and keeps holding it
// until the new file stands; the bulk update then holds the new file, so its end writes there.

#include <atomic>
#include <string>

#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/HeldFiles.h"
#include "Platform/Process.h"
#include "Platform/TFileStream.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {

namespace {

// The attempts at moving the old lock file aside and creating the new one, and the pause
// between them: another process may hold the lock file for a moment.
constexpr int RecoveryTries = 1000;
constexpr int RecoveryPauseMs = 50;
// The numbers tried for a moved lock file before the attempt counts as failed.
constexpr int MovedNameLimit = 100000;

AnsiString MovedLockFileName(const AnsiString& LockName, int Number) {
  return FromPlatformName(Platform::ChangeFileExt(
      ToPlatformName(LockName), Platform::Utf8ToUnicode(std::to_string(Number) + ".vib")));
}

// Moves the lock file Existing to the first free <base>N.vib; HeldHere: this process holds it
// exclusively itself. Raises when it cannot be moved (another process holds it).
AnsiString MoveLockFileAside(const AnsiString& Existing, const AnsiString& LockName,
                             bool HeldHere) {
  for (int Number = 0; Number < MovedNameLimit; ++Number) {
    const AnsiString Target = MovedLockFileName(LockName, Number);
    bool Taken = false;
    if (HeldHere) {
      if (Platform::RenameHeldFileNoReplace(ToPlatformName(Existing), ToPlatformName(Target),
                                            Taken)) {
        return Target;
      }
    } else {
      if (Platform::RenameFile(ToPlatformName(Existing), ToPlatformName(Target))) return Target;
      Taken = Platform::FileExists(ToPlatformName(Target));
    }
    if (!Taken) throw Platform::Exception("Lock file in use");
  }
  throw Platform::Exception("No free name for the old lock file");
}

}  // namespace

// Rebuilds the lock file and the register list from the copy of the list that the control
// object keeps in the data file (DbRegisterRecovery.cpp). False when there is no control
// object, its saved list is empty, or the lock file could not be made; never raises.
bool TKVMultiUserDBObjectFile::RecoverRegisterListFromMainFile() {
  try {
    if (!FPrimeIndex.ListIfMade() || FPrimeIndex.ListIfMade()->Count() < 2) return false;
    // The control object is read afresh from its block.
    if (FDBRemControlObj != nullptr) {
      TKVIndexObject* Index = FDBRemControlObj->IndexObj();
      if (Index != nullptr && Index->GetObject() == FDBRemControlObj) {
        Index->SetObject(nullptr);
      } else {
        FDBRemControlObj = nullptr;
      }
    }
    FDBRemControlObj = nullptr;
    TRemDbControlObj* Found = nullptr;
    TIndexObjectList& Entries = *FPrimeIndex.ListIfMade();
    const std::int32_t Last = Entries.Count() - 1;
    for (std::int32_t N = 1; N <= Last && Found == nullptr; ++N) {
      if (Entries.Record(N).FileOffset <= 0) continue;
      TKVIndexObject* Index = Entries.At(N);
      if (Index == nullptr || Index->GetObject() != nullptr) continue;
      try {
        Found = TRemDbControlObj::LoadFromRawIndex(Index);
      } catch (const std::exception&) {
        // A block that cannot be read is not the control object; the search goes on.
      }
    }
    if (Found == nullptr || !Found->FRegisterListSaved || Found->FRegisterListSaved->Count() == 0) {
      LogAMessage("RecoverRegisterListFromMainFile::No saved register list");
      return false;
    }
    FDBRemControlObj = Found;

    // The lock file this object holds through its bulk update, if any.
    const bool InBulk = BulkUpdateInProgress();
    const bool HeldHere = InBulk && dynamic_cast<Platform::TFileStream*>(
                                        FRegisterLock.BulkLockStream().get()) != nullptr;
    std::unique_ptr<Platform::TStream> OldHold;
    std::unique_ptr<Platform::TStream> NewLockFile;
    for (int Try = 0; Try < RecoveryTries && !NewLockFile; ++Try) {
      if (Try > 0) Platform::Delay(RecoveryPauseMs);
      try {
        const AnsiString Existing = ExistingDbFile(FFileObjectLockName);
        if (!Existing.IsEmpty()) {
          const AnsiString Moved =
              MoveLockFileAside(Existing, FFileObjectLockName, HeldHere && !OldHold);
          if (HeldHere && !OldHold) OldHold = std::move(FRegisterLock.BulkLockStream());
          LogAMessage("Lock file " + Existing + " moved to " + Moved);
        }
        NewLockFile = std::make_unique<Platform::TFileStream>(
            ToPlatformName(FFileObjectLockName), Platform::fmCreate | Platform::fmShareExclusive);
      } catch (const std::exception&) {
        NewLockFile.reset();
      }
    }
    if (!NewLockFile) {
      if (OldHold) FRegisterLock.BulkLockStream() = std::move(OldHold);
      LogAMessage("RecoverRegisterListFromMainFile::Unable to create " + FFileObjectLockName);
      return false;
    }
    auto List = std::make_unique<Tallyrack::TKVStringPtrList>();
    for (int I = 0; I < Found->FRegisterListSaved->Count(); ++I) {
      List->Add(Found->FRegisterListSaved->Get(I));
    }
    FRegisterList = std::move(List);
    NonObjStgListToStm(*FRegisterList, *NewLockFile);
    if (InBulk) {
      // The bulk update holds the new file from here; its end writes the list there.
      FRegisterLock.BulkLockStream() = std::move(NewLockFile);
      FRegisterLock.SetHeld(true);
    }
    NewLockFile.reset();
    OldHold.reset();
    LogAMessage("Register list rebuilt from the control object into " + FFileObjectLockName);
    return true;
  } catch (const std::exception& E) {
    LogAMessage("RecoverRegisterListFromMainFile::" + AnsiString(E.what()));
    return false;
  }
}

// Puts a lock file that went while the database was open back from the control object's
// saved register list, as stored now, and answers it held exclusively (the register lock);
// the register list takes the saved one. nullptr (logged) when there is no control object
// with a saved list, inside an index rebuild, or when another process put one back first.
std::unique_ptr<Platform::TStream> TKVMultiUserDBObjectFile::RecoverLockFileHeld() {
  TRemDbControlObj* Control = FDBRemControlObj;
  if (Control == nullptr || Control->ControlDb() != this || FRemoteFile || FPrimeIndex.Rebuilding())
    return nullptr;
  // The new file is made under a name of its own, held exclusively, filled, and only then put
  // in place without replacing: no process ever finds it empty or half written, and of two
  // processes putting one back at once, one succeeds and the other takes that file as usual.
  static std::atomic<unsigned> NextTemporary{0};
  const AnsiString Temporary =
      FFileObjectLockName + AnsiString(("." + std::to_string(Platform::GetCurrentProcessId()) +
                                        "-" + std::to_string(NextTemporary.fetch_add(1)) + ".new")
                                           .c_str());
  std::unique_ptr<Platform::TFileStream> Held;
  bool InPlace = false;
  try {
    Held = std::make_unique<Platform::TFileStream>(ToPlatformName(Temporary),
                                                   Platform::fmCreate | Platform::fmShareExclusive);
    // The saved list as stored now (it may have grown since this process read it), read
    // straight from the control object's block into a copy of its own.
    TKVIndexObject Bare(Control->index(), this);
    UpdateIndexRecord(&Bare);
    const TRemDbControlObj* Stored = TRemDbControlObj::LoadFromRawIndex(&Bare);
    if (Stored == nullptr || !Stored->FRegisterListSaved ||
        Stored->FRegisterListSaved->Count() == 0) {
      throw Platform::Exception("No saved register list");
    }
    auto List = std::make_unique<Tallyrack::TKVStringPtrList>();
    for (int I = 0; I < Stored->FRegisterListSaved->Count(); ++I)
      List->Add(Stored->FRegisterListSaved->Get(I));
    NonObjStgListToStm(*List, *Held);
    bool Existed = false;
    if (!Platform::RenameHeldFileNoReplace(ToPlatformName(Temporary),
                                           ToPlatformName(FFileObjectLockName), Existed)) {
      throw Platform::Exception(Existed ? "Put back by another process" : "Rename refused");
    }
    InPlace = true;
    FRegisterList = std::move(List);
    LogAMessage("Register list rebuilt from the control object into " + FFileObjectLockName);
    return Held;
  } catch (const std::exception& E) {
    if (Held && !InPlace) Platform::DeleteHeldFile(ToPlatformName(Temporary));
    LogAMessage("RecoverLockFile::" + AnsiString(E.what()));
    return nullptr;
  }
}

}  // namespace Sharevault
