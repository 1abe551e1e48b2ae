#pragma once
// Start-up and shut-down of the persistent object file unit. The application calls them
// explicitly, in this order:
//
//   Keepsake::KeepsakeStartUp();                 // registers TKVPersistFileObject
//   Keepsake::RegPersistentClasses({...});        // each unit with stored classes
//   Keepsake::SetCurrentVersion(Current, Lowest); // once, before any file or stored object
//   ...
//   int Left = Keepsake::KeepsakeShutDown();      // after the last stored object is freed
//
// Nothing here depends on the order of static initialisation.
// Threads: call both on one thread while no other thread uses the unit.
// Throws: nothing.

namespace Keepsake {

// Registers the persistent base class, so that it is always the first registered class.
void KeepsakeStartUp();
// Frees the class register, the registry of live persistent objects and the refactor list,
// and empties the collected registration errors. Returns the number of persistent objects
// still alive (not freed: their owners still hold them); 0 when all were freed. The data
// version stays set.
int KeepsakeShutDown();

}  // namespace Keepsake
