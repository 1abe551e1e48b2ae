#pragma once
// The registry of live persistent objects: every TKVPersistFileObject is listed from its
// construction to its destruction, so that a pointer can be checked for still denoting a live
// object, and objects never freed can be reported at shut-down. Tracking can be stopped for
// good (an application that makes millions of short-lived objects and needs neither).
//
// The registry is made by the first tracked construction and freed by ReportRemaining(true),
// PermKVDbStopObjectTracking or the unit's shut-down; an object destroyed after that is not
// looked for.
//
// Threads: adding, dropping and the reports are serialised by one lock, so objects may be
// made and destroyed on several threads. A report reads the class names of listed objects;
// a thread must not destroy an object while another thread reports.
//
// Throws: nothing.

#include "Bytewell/AnsiString.h"
#include "Platform/TObject.h"

namespace Keepsake {

// The number of live tracked objects (0 without a registry). This build writes no report
// anywhere; the caller decides what to do with the count. With AndFree the registry is freed.
int ReportRemaining(bool AndFree);
// For the first 20 live objects in registry order: the position, ":", the class name and two
// blanks, joined; empty without a registry.
Bytewell::AnsiString ReportRemainingDbObjctsAsString();
// Stops tracking for good and frees the registry.
void PermKVDbStopObjectTracking();

// Used by TKVPersistFileObject itself.
void TrackLiveObject(const Platform::TObject* Obj);
void UntrackLiveObject(const Platform::TObject* Obj);
bool ObjectTrackingStopped();
bool IsLiveObject(const Platform::TObject* Obj);
int LiveObjectCount();

}  // namespace Keepsake
