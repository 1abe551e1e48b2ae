#include "Keepsake/TKVFileObjectOnRawStrm.h"

#include "Keepsake/TKVObjectFile.h"
#include "Platform/Exception.h"

namespace Keepsake {

void TKVFileObjectOnRawStrm::ResetOwner(Platform::TObject* AOwner) {
  if (dynamic_cast<TKVPersistFileObject*>(AOwner) != nullptr) {
    FOwner = AOwner;
    FRegObjFunct = nullptr;
    FGetRegClassFunct = nullptr;
    GetRegClassFunction();
    GetRegFunction();
    return;
  }
  if (auto* File = dynamic_cast<TKVObjectFile*>(AOwner)) {
    FOwner = AOwner;
    // The file's own resolvers: they dispatch to its virtual RegisterObject (so a derived
    // file's registration is used) and fail cleanly once the file is gone.
    FGetRegClassFunct = File->ClassResolver();
    FRegObjFunct = File->RegisterResolver();
    return;
  }
  throw Platform::Exception("Bad Owner");
}

}  // namespace Keepsake
