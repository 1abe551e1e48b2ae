#pragma once
// The exception of the persistent object file and of the database engine built on it: a
// damaged or unreadable file, a record that does not read as what was asked for, a class
// register or data version used against its rules. It carries only its message.

#include "Platform/Exception.h"

namespace Keepsake {

class EInvalidPersistentFileAction : public Platform::Exception {
  KV_CLASS(EInvalidPersistentFileAction, Platform::Exception)

 public:
  using Exception::Exception;
};

}  // namespace Keepsake
