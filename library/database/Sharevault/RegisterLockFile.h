#pragma once
// The register lock as a primitive of its own, for the code that reads or copies a database's
// lock file beside running database processes (the maintenance program's register-list listing
// and backup). The register lock is nothing but the exclusive open of the lock file (.VIL):
// while one stream holds it, no database process can take the lock (to add a class, a block at
// the end of the data file or a new object number), and it cannot be had while any other open
// of the file exists.
//
// Threads: the stream belongs to the caller; one thread at a time. Throws Platform::EFOpenError
// (from the open) when another open of the file exists or the file is missing.

#include <memory>

#include "Bytewell/AnsiString.h"
#include "Platform/TFileStream.h"

namespace Sharevault {

// Opens LockFileName (found in any letter case) for reading and writing, exclusively, without
// waiting. The register lock is held until the stream is freed.
std::unique_ptr<Platform::TFileStream> TakeRegisterLock(const Bytewell::AnsiString& LockFileName);

}  // namespace Sharevault
