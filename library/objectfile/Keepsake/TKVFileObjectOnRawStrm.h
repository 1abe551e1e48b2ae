#pragma once
// TKVFileObjectOnRawStrm: a stored object that can be attached to its owner after it was
// made, for objects an application keeps beside its own raw data in an object file
// (TKVObjectFileWithRawStrm). ResetOwner gives it the register and class resolvers of its
// new owner: those of another stored object, or those of an object file itself, so that the
// object's Store can write child objects whose classes the file then registers, and its Load
// can read them back.
//
// Ownership: the owner is a reference only. Resolvers taken from a file stop working when
// the file is gone (they raise "No Db Object File Reference"); they never reach a freed file.
// Threads: one thread at a time.
// Throws Platform::Exception "Bad Owner" from ResetOwner.

#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TPFClass.h"
#include "Platform/TObject.h"

namespace Keepsake {

class TKVFileObjectOnRawStrm : public TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TKVFileObjectOnRawStrm, TKVPersistFileObject)

 public:
  TKVFileObjectOnRawStrm(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}

  // AOwner a stored object: it becomes the owner, and both resolvers are derived anew from
  // the owners (GetRegClassFunction, then GetRegFunction). AOwner an object file: it becomes
  // the owner, and the resolvers are the file's class lookup and class registration. Any
  // other AOwner, nil included, raises "Bad Owner" and changes nothing.
  void ResetOwner(Platform::TObject* AOwner);
};

}  // namespace Keepsake
