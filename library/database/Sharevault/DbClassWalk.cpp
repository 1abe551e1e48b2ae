// The database object's class walkers: one per class name, each walking the stored objects of
// its class in object-number order (TClassIndexRef.h).

#include "Sharevault/TClassIndexRef.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

TClassIndexList& TKVMultiUserDBObjectFile::ClassIndexs() {
  if (!FClassIndexs) FClassIndexs = std::make_unique<TClassIndexList>();
  return *FClassIndexs;
}

TKVMultiUserDbBaseObj* TKVMultiUserDBObjectFile::NextPrevObjectByClass(Keepsake::TPFClass ClassType,
                                                                       bool GoBackwards,
                                                                       bool IncludeDecendants,
                                                                       bool ForceInitialReset) {
  if (ClassType == nullptr) return nullptr;
  RegisterList();
  TClassIndexList& Walkers = ClassIndexs();
  const std::string Name(ClassType->Name);
  auto Found = Walkers.find(Name);
  if (Found == Walkers.end()) {
    Found = Walkers
                .emplace(Name, std::make_unique<TClassIndexRef>(ClassType, this, GoBackwards,
                                                                IncludeDecendants))
                .first;
  }
  TClassIndexRef& Walker = *Found->second;
  if (ForceInitialReset) Walker.SetLastIndex(0);
  return Walker.NextInLine(GoBackwards, IncludeDecendants);
}

}  // namespace Sharevault
