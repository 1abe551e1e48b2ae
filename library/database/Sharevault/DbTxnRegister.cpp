// Transaction texts of the register list: fetching it ("Lrt"), adding a class ("Rot") and
// writing the client's list into the server's lock file ("Blt").
//
//   "Lrt"  body: 'L' (the register lock is wanted) or 'N', then 'E' while the client runs a
//                bulk update; reply: the register-list text
//   "Rot"  body: the class name, raw bytes; reply: the register-list text
//   "Blt"  body: the register-list text; reply: empty, or the server's refusal
//
// The register-list text is the list in its lock-file form, whole:
//   0       Word   11113 (start marker)
//   2       Int32  number of entries n
//   6       n x    Int32 byte length, then the class name's bytes
//   after   Word   11114 (end marker)
// A reply is read the way the lock file is: wrong markers or a length past the end raise.
//
// On a remote database the register lock is the server's: a memory stream in the caller's
// lock-stream variable stands for it, so that holding a stream keeps meaning holding the lock.

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TransactionCodes.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

AnsiString TKVMultiUserDBObjectFile::LoadRegisterObjectTransaction(bool LockWanted,
                                                                   bool BulkUpdate) {
  AnsiString Text = cLoadRegisterObjectTransaction() + (LockWanted ? "L" : "N");
  if (BulkUpdate) Text += "E";
  return Text;
}

AnsiString TKVMultiUserDBObjectFile::RegisterObjectTransaction(Keepsake::TPFClass AClass) {
  return cRegisterObjectTransaction() +
         AnsiString(AClass != nullptr ? AClass->Name : std::string_view());
}

AnsiString TKVMultiUserDBObjectFile::BuildNewLockFileTransaction(Platform::TStream& LockStream) {
  return cBuildNewLockFileTransaction() + StreamAsString(&LockStream);
}

// Replaces the register list by the reply of "Lrt" or "Rot"; True when it names a class.
bool TKVMultiUserDBObjectFile::LoadRegisterListFromRemoteRslt(const AnsiString& Reply) {
  if (!FRegisterList) FRegisterList = std::make_unique<Tallyrack::TKVStringPtrList>();
  FRegisterList->Clear();
  Platform::TMemoryStream S;
  StringAsStrm(Reply, &S);
  StmToNonObjStgList(*FRegisterList, S);
  return FRegisterList->Count() > 0;
}

// The remote form of LoadRegisterList; the other remote forms lie in DbTxn*.cpp too.
bool TKVMultiUserDBObjectFile::LoadRegisterListRemote(
    std::unique_ptr<Platform::TStream>& LockStream, bool LockWish) {
  // FRegisterLock.BulkAsked(), not BulkUpdateInProgress: the start of a bulk update asks for the
  // lock before it holds the stream that will mark it.
  const AnsiString Reply =
      DispatchTransaction(LoadRegisterObjectTransaction(LockWish, FRegisterLock.BulkAsked()));
  const bool Result = LoadRegisterListFromRemoteRslt(Reply);
  if (LockWish) {
    FRegisterLock.SetHeld(Result);
    if (Result && !LockStream) LockStream = std::make_unique<Platform::TMemoryStream>();
  }
  return Result;
}

std::int32_t TKVMultiUserDBObjectFile::RegisterStoredClassRemote(Keepsake::TPFClass AClass,
                                                                 Platform::TObject* Obj) {
  LoadRegisterListFromRemoteRslt(DispatchTransaction(RegisterObjectTransaction(AClass)));
  // The server decides the index: the class is only found in its list, never appended here.
  if (FindClass(AClass) < 0) return -1;
  return AppendClass(AClass, Obj);
}

}  // namespace Sharevault
