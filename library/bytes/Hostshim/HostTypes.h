#pragma once
// The value types of the host calls: handles are pointer-sized unsigned numbers. A file's
// handle is the descriptor its platform file stream gives (TFileStream::Handle), so that the
// byte-range locks can reach the open file.

#include <cstdint>

namespace Hostshim {

using THandle = std::uintptr_t;

// Never the handle of an open file.
inline constexpr THandle INVALID_HANDLE_VALUE = ~THandle{0};

}  // namespace Hostshim
