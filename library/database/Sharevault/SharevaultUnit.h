#pragma once
// Start-up of the database engine unit. The application calls it after
// Keepsake::KeepsakeStartUp() and before Keepsake::SetCurrentVersion():
//
//   Keepsake::KeepsakeStartUp();
//   Sharevault::SharevaultStartUp();   // registers the engine's own stored classes
//   Keepsake::RegPersistentClasses({...});
//   Keepsake::SetCurrentVersion(Current, Lowest);
//
// Shut-down has nothing of its own to do. GlobalDBCounter counts the database objects alive
// in the process (nothing in the engine reads it; applications may).
// Threads: call at start-up on one thread. Throws nothing (registration failures are
// collected by Keepsake as start-up errors).

#include <atomic>

namespace Sharevault {

void SharevaultStartUp();

std::atomic<int>& GlobalDBCounter();

}  // namespace Sharevault
