#pragma once
// What a remote connection needs of the database it serves: the personality to present in the
// handshake, and a way to write its diagnostic lines to the database's local log. The remote
// database implements it; the connection holds it without owning it.
//
// LogATransmissionMessage must keep its lines local (never send them to the server): it is
// called while a transaction is on its way, and a line sent remotely would re-enter the
// transport.

#include "Bytewell/AnsiString.h"

namespace Farvault {

class TConnectionOwner {
 public:
  virtual Bytewell::AnsiString ConnectionPersonality() const = 0;
  virtual void LogATransmissionMessage(const Bytewell::AnsiString& AText) = 0;

 protected:
  ~TConnectionOwner() = default;
};

}  // namespace Farvault
