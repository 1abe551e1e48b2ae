// The database object's class walkers: one per class name, each walking the stored objects of
// its class in object-number order (TClassIndexRef.h).

#include "Sharevault/TClassIndexRef.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

// The class walkers, created when absent.
TClassIndexList& TKVMultiUserDBObjectFile::ClassIndexs() {
  if (!FClassIndexs) FClassIndexs = std::make_unique<TClassIndexList>();
  return *FClassIndexs;
}

// The next stored object of ClassType (and of its descendants with IncludeDecendants) in
// object-number order, nullptr at the end of the walk, after which the next call starts
// again; ForceInitialReset starts again at once. One walker per class name serves every
// caller, so a walk of a class inside a walk of the same class moves the outer walk too.
// The object is the database's cached instance. Raises Platform::Exception
// "DoesItMatch::" + message for a block head that cannot be read.
TKVMultiUserDbBaseObj* TKVMultiUserDBObjectFile::NextPrevObjectByClass(Keepsake::TPFClass ClassType,
                                                                       bool GoBackwards,
                                                                       bool IncludeDecendants,
                                                                       bool ForceInitialReset) {
  if (ClassType == nullptr) return nullptr;
  CheckUsedWhereOpened();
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
