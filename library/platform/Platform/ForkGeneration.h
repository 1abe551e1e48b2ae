#pragma once
// Which fork of a process the code runs in: a count that each child a fork makes sees one
// higher than its parent had. A value taken when something was made in a process tells later
// whether the code still runs in that process (the same value) or in a child forked from it
// since (another): an object that holds open files, locks in them or a thread belongs to the
// process that made it, and a child that goes on with a copy of it must not use those.
// The first call registers the count with the system's fork handlers: every fork after it is
// counted, so take the value when the object is made. Thread-safe; never throws.

namespace Platform {

unsigned ForkGeneration();

}  // namespace Platform
