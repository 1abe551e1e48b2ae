#pragma once
// Whether an entry of a configured value list is offered to the user. An administrator
// switches an entry off by starting it with two of the characters "/" and "[" (in any mix),
// and an entry of one character or none is never offered. Pure; throws nothing.

#include "Bytewell/AnsiString.h"

namespace KvDbGeneralBaseObjs {

bool ConfigEntryIsActive(const Bytewell::AnsiString& AEntry);

}  // namespace KvDbGeneralBaseObjs
