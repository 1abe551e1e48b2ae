#pragma once
// The arrays that stored classes write as array records and read back from them
// (TKVPersistFileObject::WriteStrmStringArray, ReadStrmIntegerArray, ...). Plain zero-based
// arrays owned by whoever holds them; rows of a two-dimensional array may differ in length.

#include <cstdint>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/DateTime.h"
#include "Platform/PlatformText.h"

namespace Keepsake {

using TStrmArrayOfStrings = std::vector<Bytewell::AnsiString>;
using TStrmArrayOfUniStrings = std::vector<Platform::UnicodeString>;
using TTwoDStrmArrayOfStrings = std::vector<TStrmArrayOfStrings>;
using TTwoDStrmArrayOfUniStrings = std::vector<TStrmArrayOfUniStrings>;
using TStrmArrayOfIntegers = std::vector<std::int32_t>;
using TStrmArrayOfDateTime = std::vector<Platform::TDateTime>;
using TStrmArrayOfBoolean = std::vector<bool>;

}  // namespace Keepsake
