#pragma once
// The system's text for an error code, as messages shown to people quote it.
// Thread-safe; never throws.

#include <string>

namespace Platform {

// The system's message for Code; 0 stands for the last error of the calling thread.
std::string SystemErrorText(int Code);

}  // namespace Platform
