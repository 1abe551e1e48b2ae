// The database object's class walkers: one per class name, each walking the stored objects of
// its class in object-number order (TClassIndexRef.h).

#include "Sharevault/TClassIndexRef.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

TClassIndexList& TKVMultiUserDBObjectFile::ClassIndexs() {
  if (!FClassIndexs) FClassIndexs = std::make_unique<TClassIndexList>();
  return *FClassIndexs;
}

}  // namespace Sharevault
