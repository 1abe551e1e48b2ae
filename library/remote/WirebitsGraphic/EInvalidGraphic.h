#pragma once
// The exception of the picture helpers: a bitmap that cannot be written into a graphic record,
// or bytes that do not read as a graphic record or as a bitmap image.

#include "Platform/Exception.h"

namespace WirebitsGraphic {

// The macro names the parent unqualified (it inherits the parent's constructors by name).
using Platform::Exception;

KV_EXCEPTION(EInvalidGraphic, Exception);

}  // namespace WirebitsGraphic
