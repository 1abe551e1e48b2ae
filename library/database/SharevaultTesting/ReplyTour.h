#pragma once
// The remote client's tour of its server's replies, shared by the fuzz target for those replies
// (fuzz/remote_client_replies_fuzz.cpp) and the test that records its seeds from a real
// server over the loopback.
//
// RunReplyTour drives a connected-to-be loopback client through every kind of request whose
// reply it parses: the register list ("Lrt"; "Rot" when the server lacks the class), the
// prime index ("Bit", "Got"), reads
// ("Pot"), a new object's save ("Put", then the key lists "Rst"), record locks and queries
// ("Lut"), a lookup by key ("Rst"), a class walk ("Cit"), a copy of a server file ("Smp" and
// "FtB"), a deletion ("Dot"), a bulk update ("Lrt", "Sit", "Blt") and the e-mail and log
// requests. Each step may be refused with the engine's own exceptions (Platform::Exception),
// which end that step only; anything else passes to the caller.
//
// The recorded replies: one after another, each a flags byte (bit 0: an error reply, "Err",
// in place of the request's code), the body's length (4 bytes, low byte first) and the body.
// TReplyScript reads them back in order; a length past the end takes what is left, and once
// they are used up every request is answered with its own code and an empty body.
//
// Threads: one, as the database objects.

#include <cstddef>
#include <cstdint>
#include <string>

#include "SharevaultTesting/LoopbackTransport.h"

namespace SharevaultTesting {

// How many objects the tour reads by number and walks by class: enough to reach every reader.
inline constexpr std::int32_t ReplyTourReads = 3;

void RunReplyTour(TLoopbackClientDb& Client);

// One recorded reply in the script's form.
std::string ReplyRecord(const TTxnReply& Reply);

class TReplyScript {
 public:
  TReplyScript(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
  // The next reply for Request.
  TTxnReply Next(const AnsiString& Request);

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FAt = 0;
};

}  // namespace SharevaultTesting
