// The stored objects a database keeps one of (its e-mail set-up, an application's city table or
// configuration): looked for in the files as they are, never in lists this process read
// earlier, and made only under the register lock after a last look, so that neither a stale
// list nor another process making one at the same moment leads to a second one.
//
// The look reads the prime index in one piece and, for each record with data, the head of the
// block it points at: the block's object number (payload - 4) and the stream's class register
// index (payload + 0). Only a block that carries the record's own number and a class that
// matches is read as an object, through the usual read (its record and stream under one hold).

#include <algorithm>
#include <string>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/PositionedIO.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/TClassIndexRef.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {

// The first stored object of AClass (and of its descendants with IncludeDescendants) in
// object-number order, looked for in the files as they are now: the register list and the
// prime index are read again, so an object another process stored since this database read
// them is found, whatever this database's lists and walkers hold. The walkers' positions are
// left as they are. The object is the database's cached instance; nullptr when there is
// none. Remote: the server's walk.
TKVMultiUserDbBaseObj* TKVMultiUserDBObjectFile::FirstStoredOnFile(Keepsake::TPFClass AClass,
                                                                   bool IncludeDescendants) {
  CheckNotClosedForIndexRebuild();
  if (AClass == nullptr) return nullptr;
  if (FRemoteFile) return NextPrevObjectByClass(AClass, false, IncludeDescendants, true);
  // Under the register lock the list is read once, when the take left it unread.
  ReLoadRegisterList();
  BuildIndexRefList();
  if (!FPrimeIndex.IsOpen() || !FTheFile) return nullptr;
  const TClassIndexRef Match(AClass, this, false, IncludeDescendants);
  std::vector<std::uint8_t> Records(static_cast<std::size_t>(FPrimeIndex.File()->Size()));
  Records.resize(static_cast<std::size_t>(
      std::max<std::int64_t>(0, Platform::ReadAt(*FPrimeIndex.File(), 0, Records.data(),
                                                 static_cast<std::int64_t>(Records.size())))));
  for (std::size_t N = 1; (N + 1) * RObjRefSize <= Records.size(); ++N) {
    const RObjRef Record = DecodeRObjRef(&Records[N * RObjRefSize]);
    if (Record.FileOffset < 8 + BlockHeaderSize) continue;
    std::uint8_t Head[6] = {};
    if (Platform::ReadAt(*FTheFile, Record.FileOffset - 4, Head, 6) != 6) continue;
    const std::uint32_t Owner =
        Head[0] | Head[1] << 8 | Head[2] << 16 | static_cast<std::uint32_t>(Head[3]) << 24;
    if (Owner != N || !Match.MatchesClassIndex(Head[4] | Head[5] << 8)) continue;
    // Read as any object: a record that moved meanwhile is read where it points now.
    TKVMultiUserDbBaseObj* Found = ReadFileObjectByIndex(static_cast<std::int32_t>(N));
    if (Found != nullptr && Found->InheritsFrom(*AClass)) return Found;
  }
  return nullptr;
}
// FirstStoredOnFile, else Make's object stored as a new object. Locally the last look and
// the store are made under one holding of the register lock (which every new number needs),
// so that two processes never both store one. A made object belongs to its index object
// once the store has handed it over (also when the store answered False); one the store
// raised for before that is freed. Raises what the lock, the look and the store raise.

TKVMultiUserDBObjectFile::TOnlyOfClass TKVMultiUserDBObjectFile::FindOrStoreOnly(
    Keepsake::TPFClass AClass, bool IncludeDescendants, const TMakeOnly& Make) {
  TOnlyOfClass Result;
  Result.Object = FirstStoredOnFile(AClass, IncludeDescendants);
  if (Result.Object != nullptr) {
    Result.Stored = true;
    return Result;
  }
  // The last look and the new number under one holding of the register lock. A holder of the
  // lock already (a bulk update, a server session, a store inside another's first save) has
  // looked under it; a remote database's server gives the numbers.
  const bool TakeLock =
      !FRemoteFile && !HoldsRegisterLock() && FRegisterLock.NewObjectLockFor() == nullptr;
  const TKVIndexObject* KeptFor = nullptr;
  if (TakeLock) {
    std::unique_ptr<Platform::TStream> Lock;
    {
      const TDbRegisterLock::TShortHold Short(FRegisterLock);
      if (!LoadRegisterList(Lock, true))
        throw Platform::Exception("Could not Lock Database " + FileName().ToStdString());
    }
    try {
      Result.Object = FirstStoredOnFile(AClass, IncludeDescendants);
    } catch (...) {
      BuildNewLockFile(Lock);
      throw;
    }
    if (Result.Object != nullptr) {
      BuildNewLockFile(Lock);
      Result.Stored = true;
      return Result;
    }
    // Kept as a new object's number and block keep it (AllocateNewIndex, AllocateFileSpace),
    // for the index list's placeholder, which is never stored: given back below.
    KeptFor = GetListofIndexObjects().At(0);
    FRegisterLock.KeepNewObjectLock(std::move(Lock), KeptFor);
  }
  TNewObjectLockGiveBack GiveBack{*this, KeptFor};
  std::unique_ptr<TKVMultiUserDbBaseObj> New = Make();
  if (!New) return Result;
  TKVMultiUserDbBaseObj* Made = New.get();
  const auto HandedOver = [&] {
    return Made->IndexObj() != nullptr && Made->IndexObj()->GetObject() == Made;
  };
  try {
    Result.Stored = WriteIndexedObject(Made);
  } catch (...) {
    if (HandedOver()) static_cast<void>(New.release());
    throw;
  }
  if (!HandedOver()) return Result;  // freed with New: nothing holds it
  static_cast<void>(New.release());
  Result.Object = Made;
  Result.Made = true;
  return Result;
}

}  // namespace Sharevault
