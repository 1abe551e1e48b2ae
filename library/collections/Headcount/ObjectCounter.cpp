#include "Headcount/ObjectCounter.h"

#include <atomic>
#include <mutex>

#include "Headcount/TLiveObjectSet.h"

namespace Headcount {

namespace {

std::atomic<std::int32_t> LocalObjectCount{0};

// Guards the LocalObjectList variable itself (created, replaced and freed while other threads
// count); the list guards its own items.
std::mutex ListVariableLock;
// A plain pointer, not a unique_ptr: objects in static storage may be counted out after this
// file's statics are destroyed, and must then still find a valid (trivially destroyed)
// variable. FinishObjectCounter frees the list.
TLiveObjectSet* LocalObjectList = nullptr;

TCtrReportArray LeftOverArray;

Platform::UnicodeString Widen(std::string_view Name) {
  // Class names are ASCII.
  return Platform::UnicodeString(Name.begin(), Name.end());
}

TCtrReportArray ReportLocked() {
  TCtrReportArray Report;
  if (!LocalObjectList) return Report;
  LocalObjectList->ForEach([&Report](TLiveObjectSet::TItem Obj) {
    if (static_cast<int>(Report.size()) >= ReportObjectTypesCap) return;
    Report.push_back(Obj == nullptr ? Platform::UnicodeString() : Widen(Obj->ClassName()));
  });
  return Report;
}

}  // namespace

void IncObjectCount(const Platform::TObject* Obj) {
  LocalObjectCount.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> Guard(ListVariableLock);
  if (LocalObjectList) LocalObjectList->Add(Obj);
}

void DecObjectCount(const Platform::TObject* Obj) {
  LocalObjectCount.fetch_sub(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> Guard(ListVariableLock);
  if (LocalObjectList) LocalObjectList->Drop(Obj);
}

std::int32_t CurrentObjectCount() { return LocalObjectCount.load(std::memory_order_relaxed); }

std::int32_t ObjectCountWithReset() {
  const std::int32_t Count = LocalObjectCount.exchange(0, std::memory_order_relaxed);
  std::lock_guard<std::mutex> Guard(ListVariableLock);
  if (LocalObjectList) {
    delete LocalObjectList;
    LocalObjectList = new TLiveObjectSet;
  }
  return Count;
}

void TrackObjectTypes() {
  std::lock_guard<std::mutex> Guard(ListVariableLock);
  if (!LocalObjectList) LocalObjectList = new TLiveObjectSet;
}

TCtrReportArray ReportObjectTypes() {
  std::lock_guard<std::mutex> Guard(ListVariableLock);
  return ReportLocked();
}

Platform::UnicodeString ObjectTypesAsString() {
  if (CurrentObjectCount() < 1) return {};
  Platform::UnicodeString Text;
  for (const Platform::UnicodeString& Name : ReportObjectTypes()) {
    Text += u':';
    Text += Name;
  }
  return Text;
}

void FinishObjectCounter() {
  std::lock_guard<std::mutex> Guard(ListVariableLock);
  if (CurrentObjectCount() >= 1) LeftOverArray = ReportLocked();
  delete LocalObjectList;
  LocalObjectList = nullptr;
}

const TCtrReportArray& LeftOverObjectTypes() { return LeftOverArray; }

void ReleaseLeftOverObjectTypes() { TCtrReportArray().swap(LeftOverArray); }

}  // namespace Headcount
