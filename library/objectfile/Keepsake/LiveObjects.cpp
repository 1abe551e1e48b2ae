#include "Keepsake/LiveObjects.h"

#include <memory>
#include <mutex>
#include <string>

#include "Headcount/TLiveObjectSet.h"

namespace Keepsake {

namespace {

// Guards the registry pointer as well as the list: the list is made on first use and freed
// at shut-down, and an object destroyed on another thread meanwhile must not reach a freed
// list.
std::mutex ObjectListLock;
std::unique_ptr<Headcount::TLiveObjectSet> ObjectList;
bool StatusStopObjectTracking = false;

// Enough to see what leaked without building a huge text when thousands did.
constexpr int ReportedObjectsCap = 20;

using TGuard = std::lock_guard<std::mutex>;

}  // namespace

void TrackLiveObject(const Platform::TObject* Obj) {
  TGuard Guard(ObjectListLock);
  if (StatusStopObjectTracking) return;
  if (!ObjectList) ObjectList = std::make_unique<Headcount::TLiveObjectSet>();
  ObjectList->Add(Obj);
}

void UntrackLiveObject(const Platform::TObject* Obj) {
  TGuard Guard(ObjectListLock);
  if (ObjectList) ObjectList->Drop(Obj);
}

bool ObjectTrackingStopped() {
  TGuard Guard(ObjectListLock);
  return StatusStopObjectTracking;
}

bool IsLiveObject(const Platform::TObject* Obj) {
  TGuard Guard(ObjectListLock);
  return ObjectList && Obj != nullptr && ObjectList->Contains(Obj);
}

int LiveObjectCount() {
  TGuard Guard(ObjectListLock);
  return ObjectList ? ObjectList->Count() : -1;
}

int ReportRemaining(bool AndFree) {
  TGuard Guard(ObjectListLock);
  const int Count = ObjectList ? ObjectList->Count() : 0;
  if (AndFree) ObjectList.reset();
  return Count;
}

Bytewell::AnsiString ReportRemainingDbObjctsAsString() {
  TGuard Guard(ObjectListLock);
  std::string Text;
  if (ObjectList) {
    int Position = 0;
    ObjectList->ForEach([&](const Platform::TObject* Obj) {
      if (Position < ReportedObjectsCap) {
        Text += std::to_string(Position) + ":" + std::string(Obj->ClassName()) + "  ";
      }
      ++Position;
    });
  }
  return Bytewell::AnsiString(Text);
}

void PermKVDbStopObjectTracking() {
  TGuard Guard(ObjectListLock);
  StatusStopObjectTracking = true;
  ObjectList.reset();
}

}  // namespace Keepsake
