#pragma once
// The exception classes of the run-time layer. Every exception our code throws derives from
// Exception and carries a fixed English message (UTF-8); tests compare the text exactly.

#include <exception>
#include <string>

#include "Platform/TObject.h"

namespace Platform {

class Exception : public std::exception, public TObject {
  KV_CLASS(Exception, TObject)

 public:
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}

  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

// Declares an exception class that adds nothing but its class name.
#define KV_EXCEPTION(Self, Parent) \
  class Self : public Parent {     \
    KV_CLASS(Self, Parent)         \
                                   \
   public:                         \
    using Parent::Parent;          \
  }

// An index or value outside the range its type or container allows.
KV_EXCEPTION(ERangeError, Exception);
// Integer division by zero.
KV_EXCEPTION(EDivByZero, Exception);
// Text that does not read as the number or date asked for.
KV_EXCEPTION(EConvertError, Exception);
// Violations of a string list's rules ("List index out of bounds (%d)", ...).
KV_EXCEPTION(EStringListError, Exception);
// Violations of a pointer list's rules.
KV_EXCEPTION(EListError, Exception);
// An operation the object's state does not allow.
KV_EXCEPTION(EInvalidOperation, Exception);
// An object taken as a class it does not belong to ("Invalid class typecast").
KV_EXCEPTION(EInvalidCast, Exception);
// A file that cannot be opened, created, read or written.
KV_EXCEPTION(EInOutError, Exception);
// A stream that cannot be read or written as asked.
KV_EXCEPTION(EStreamError, Exception);
KV_EXCEPTION(EFOpenError, EStreamError);
KV_EXCEPTION(EFCreateError, EStreamError);
KV_EXCEPTION(EReadError, EStreamError);
KV_EXCEPTION(EWriteError, EStreamError);

}  // namespace Platform
