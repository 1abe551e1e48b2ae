#pragma once
// The live-object counter: list containers count themselves up when they are constructed
// and down when they are destroyed, so that a developer can see containers that were never
// freed. With tracking on, the counted objects are also listed, and the class names of the
// ones still alive can be reported. Nothing here writes any output.
//
// Threads: the count is atomic but only a diagnostic: it says how many increments and
// decrements happened, not which objects are alive. The tracking list has its own lock, and
// reports read the class names under it, so a counted class must call DecObjectCount before
// its object is gone (first thing in its destructor).
//
// Start and stop are explicit: tracking starts with TrackObjectTypes; FinishObjectCounter is
// the unit's shut-down step and ReleaseLeftOverObjectTypes the very last one.
//
// Throws: nothing.

#include <cstdint>
#include <vector>

#include "Platform/PlatformText.h"
#include "Platform/TObject.h"

namespace Headcount {

// One class name per tracked object.
using TCtrReportArray = std::vector<Platform::UnicodeString>;

// Counts Obj in; with tracking on, Obj is listed too.
void IncObjectCount(const Platform::TObject* Obj);
// Counts Obj out; with tracking on, Obj is taken off the list (quietly when not listed).
void DecObjectCount(const Platform::TObject* Obj);

// Increments minus decrements since start or the last reset.
std::int32_t CurrentObjectCount();
// Returns the count and sets it to 0; with tracking on the tracking list starts empty again,
// so objects alive now are no longer listed (freeing them drives the count negative).
std::int32_t ObjectCountWithReset();

// Starts tracking for good. Objects counted before are not listed.
void TrackObjectTypes();

// The class names of the tracked objects in list order, at most ReportObjectTypesCap of
// them; empty without tracking. A listed nil gives an empty entry.
TCtrReportArray ReportObjectTypes();
// Every entry of ReportObjectTypes preceded by ":" (":TFoo:TBar"), or empty when the count
// is below 1.
Platform::UnicodeString ObjectTypesAsString();

// 20 entries: enough to see what leaked without building a huge report when thousands did.
inline constexpr int ReportObjectTypesCap = 20;

// Shut-down: when the count is 1 or more, keeps the report as the leftover report; then
// ends tracking (the tracking list is freed).
void FinishObjectCounter();
// The report kept by FinishObjectCounter; empty before it or when nothing was left over.
const TCtrReportArray& LeftOverObjectTypes();
// The last shut-down step: drops the leftover report.
void ReleaseLeftOverObjectTypes();

}  // namespace Headcount
