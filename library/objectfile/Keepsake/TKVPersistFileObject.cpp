/*
 * Supplies the common core of stored objects: construction gated on start-up state, registration
 * as live, the leading version word of each record, and the lookup of resolvers through owners.
 * The data version must be set before the first construction. Load and Store handle only that
 * version word, so derived classes add their fields after it.
 */
#include "Keepsake/TKVPersistFileObject.h"

#include "Keepsake/ClassRegister.h"
#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/LiveObjects.h"
#include "Keepsake/StreamIO.h"

namespace Keepsake {

using Platform::TObject;

const TPersistClassInfo& TKVPersistFileObject::StaticClass() {
  static const TPersistClassInfo Info{{"TKVPersistFileObject", &TObject::StaticClass()},
                                      &CreatePersistentInstance<TKVPersistFileObject>};
  return Info;
}

TKVPersistFileObject::TKVPersistFileObject(TObject* IntOwnerList, TObject* IntOwner) {
  if (CurrentVersion() == 0) {
    throw EInvalidPersistentFileAction(
        "SetCurrentVersion must be called before using TKVPersistFileObject");
  }
  if (!DBGlobalStartError().empty()) {
    throw EInvalidPersistentFileAction("DBGlobalStartError::" + DBGlobalStartError());
  }
  FOwnerList = IntOwnerList;
  FOwner = IntOwner;
  // Comes last, after both checks: a throwing constructor never runs the destructor, so an earlier
  // entry would stay listed.
  TrackLiveObject(this);
}

TKVPersistFileObject::~TKVPersistFileObject() {
  FReadStrmNewObject = nullptr;
  UntrackLiveObject(this);
}

void TKVPersistFileObject::GetRegFunction() {
  if (FRegObjFunct) return;
  // Takes only what the list already holds; the list is not asked to search its own owners.
  if (auto* List = dynamic_cast<TKVPersistFileObject*>(FOwnerList)) {
    FRegObjFunct = List->FRegObjFunct;
  }
  // Up the owner chain until a persistent owner supplies a resolver; a chain that reaches a
  // non-persistent owner ends there.
  TObject* Current = FOwner;
  while (!FRegObjFunct && Current != nullptr) {
    auto* Owner = dynamic_cast<TKVPersistFileObject*>(Current);
    if (Owner == nullptr) break;
    // The recursive call lets the owner search first and keep its result, so with child, parent
    // and grandparent, a resolver held by the grandparent ends up copied into all three.
    Owner->GetRegFunction();
    FRegObjFunct = Owner->FRegObjFunct;
    Current = Owner->FOwner;
  }
}

void TKVPersistFileObject::GetRegClassFunction() {
  if (FGetRegClassFunct) return;
  // One level only: the direct owner's resolver as it stands.
  if (auto* Owner = dynamic_cast<TKVPersistFileObject*>(FOwner)) {
    FGetRegClassFunct = Owner->FGetRegClassFunct;
  }
}

void TKVPersistFileObject::Load(Platform::TStream& S) {
  // The caller owns the object last read and may have freed it, so the old pointer is dropped.
  FReadStrmNewObject = nullptr;
  FVersion = ReadWord(S);
}

void TKVPersistFileObject::Store(Platform::TStream& S) {
  FReadStrmNewObject = nullptr;
  FVersion = CurrentVersion();
  WriteWord(S, FVersion);
}

std::unique_ptr<TKVPersistFileObject> TKVPersistFileObject::NewPersistentObject(TPFClass ClassType,
                                                                                TObject* OwnerList,
                                                                                TObject* IOwner) {
  if (ClassType == nullptr || ClassType->Create == nullptr) return nullptr;
  return ClassType->Create(OwnerList, IOwner);
}

bool TKVPersistFileObject::ListOwnerIn(std::initializer_list<const TObject*> Candidates) const {
  for (const TObject* Candidate : Candidates) {
    // A null candidate matches an object that has no owner list.
    if (Candidate == FOwnerList) return true;
  }
  return false;
}

bool TKVPersistFileObject::IsPersistentObjectStillValid(const TObject* Obj) {
  // Without tracking, a freed object cannot be told from a live one, so this throws instead of
  // answering false.
  if (ObjectTrackingStopped()) {
    throw Platform::Exception("IsPersistentObjectStillValid fails when Object Tracking disabled");
  }
  return IsLiveObject(Obj);
}

int TKVPersistFileObject::TotalCreatedObjects() { return LiveObjectCount(); }

}  // namespace Keepsake
