/*
 * Forwards each operation to a worker object that owns the socket and its thread. Exchanges,
 * closing and the probe and wait setters catch the worker's Platform::Exception, while the Host
 * and Port calls let it through. Probe mode and the waits are also kept here, so that
 * NewClientSocket can start another worker with the same settings.
 */
#include "KVIntnet/TGeneralTCPIPAccess.h"

#include "Platform/DebugOutput.h"
#include "Platform/Exception.h"
#include "Platform/PlatformText.h"

namespace KVIntnet {

TGeneralTCPIPAccess::TGeneralTCPIPAccess(const AnsiString& ADestinationHost, int ADestinationPort) {
  NewClientSocket();
  // The worker connects only once it has both a port and a host, so the port alone opens nothing
  // and the host set after it starts the connect.
  if (ADestinationPort != 0) FThread->SetPort(ADestinationPort);
  if (!ADestinationHost.IsEmpty()) FThread->SetHost(ADestinationHost);
}

TGeneralTCPIPAccess::~TGeneralTCPIPAccess() = default;

void TGeneralTCPIPAccess::NewClientSocket() {
  // Dropping the old worker first joins its thread before the next one starts; assigning alone
  // would build the new worker while the old one still ran. Host and port are not carried over and
  // must be set again.
  FThread.reset();
  FThread = std::make_unique<TGeneralTCPIPAccessThread>(FProbe, FSecondsToWait, FReadWaitMs,
                                                        AnsiString("Timeout on Request"));
}

TGeneralTCPIPAccessThread& TGeneralTCPIPAccess::Worker() {
  // The constructor makes a worker, so FThread is empty here only if making a later one failed
  // after the old one was dropped.
  if (!FThread) NewClientSocket();
  return *FThread;
}

AnsiString TGeneralTCPIPAccess::Host() { return Worker().Host(); }
void TGeneralTCPIPAccess::SetHost(const AnsiString& AHost) { Worker().SetHost(AHost); }
int TGeneralTCPIPAccess::Port() { return Worker().Port(); }
void TGeneralTCPIPAccess::SetPort(int APort) { Worker().SetPort(APort); }

void TGeneralTCPIPAccess::SetProbe(bool AProbe) {
  // Stored before it is forwarded, so the next worker gets the mode even if this one's lock cannot
  // be had.
  FProbe = AProbe;
  try {
    if (FThread) FThread->SetProbe(AProbe);
  } catch (const Platform::Exception& E) {
    Platform::OutputDebugString(Platform::Utf8ToUnicode("SetProbe::" + E.Message()));
  }
}

void TGeneralTCPIPAccess::SetSecondsToWait(int ASeconds) {
  FSecondsToWait = ASeconds;
  try {
    if (FThread) FThread->SetSecondsToWait(ASeconds);
  } catch (const Platform::Exception& E) {
    Platform::OutputDebugString(Platform::Utf8ToUnicode("SetSecondsToWait::" + E.Message()));
  }
}

bool TGeneralTCPIPAccess::Query(AnsiString& AResponse, AnsiString& AError,
                                AnsiString& AExistingText, const AnsiString& AQuery, int APort,
                                const AnsiString& AHost) {
  AResponse = AnsiString();
  AError = AnsiString();
  AExistingText = AnsiString();
  try {
    return Worker().QueryChannel(AResponse, AExistingText, AError, AQuery, APort, AHost);
  } catch (const Platform::Exception& E) {
    // The text carries the path of the failure, such as
    // "QueryChannel::TGeneralTCPIPAccessThread.OpenChannel::Lock Fail".
    AError = AnsiString(std::string_view(E.Message()));
    return false;
  }
}

bool TGeneralTCPIPAccess::QueryIsThereMore(AnsiString& AMoreText) {
  AMoreText = AnsiString();
  // Without a worker no text can be waiting, so none is made just to ask.
  if (!FThread) return false;
  try {
    return FThread->QueryMoreData(AMoreText);
  } catch (const Platform::Exception&) {
    return false;
  }
}

bool TGeneralTCPIPAccess::HasMoreText() {
  try {
    return FThread && FThread->HasMoreText();
  } catch (const Platform::Exception&) {
    return false;
  }
}

bool TGeneralTCPIPAccess::TestPort(AnsiString& AError, int APort, const AnsiString& AHost) {
  Worker();
  SetProbe(true);
  AnsiString Response;
  AnsiString Existing;
  // With an empty query nothing is sent: the worker in probe mode signals as soon as the socket is
  // open, so the result tells whether the connection was made.
  const bool Result = Query(Response, AError, Existing, AnsiString(), APort, AHost);
  // Probe mode ends up off whatever it was before the test, so that later queries are sent and
  // read again.
  SetProbe(false);
  Close(APort, AHost);
  return Result;
}

void TGeneralTCPIPAccess::Close(int APort, const AnsiString& AHost) {
  if (!FThread) return;
  try {
    FThread->Close(APort, AHost);
  } catch (const Platform::Exception& E) {
    Platform::OutputDebugString(Platform::Utf8ToUnicode(E.Message()));
  }
}

}  // namespace KVIntnet
