#pragma once
// The lock id with which one open database marks the prime-index records it locks. Two open
// databases must never share one, or each would take the other's locks for its own: so the id
// mixes the process id, a fine-grained clock, a per-process counter and the database object's
// address through a 64-bit mixer and folds the result to 32 bits. 0 means "not locked" in a
// record and is never given out. Thread-safe; never throws.

#include <cstdint>

namespace Sharevault {

std::uint32_t NewProcessLockID(const void* Owner);

}  // namespace Sharevault
