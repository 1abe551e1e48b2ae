/*
 * Constructs the byte character straight from the value, with no lookup.
 */
#include "Corvane/AnsiChr.h"

namespace Corvane {

Bytewell::AnsiChar AnsiChr(Bytewell::Byte Value) noexcept { return Bytewell::AnsiChar(Value); }

}  // namespace Corvane
