/*
 * Keeps one process-wide maker in a function-local slot: the setter fills it, and
 * MakeHttpConnection calls it and passes ownership of the new connection to the caller.
 */
#include "Farvault/HttpConnectionMaker.h"

#include "Platform/Exception.h"

namespace Farvault {

namespace {

// Built on first use, so a maker registered during another unit's static initialisation still
// finds a constructed slot.
THttpConnectionMaker& Maker() {
  static THttpConnectionMaker Registered;
  return Registered;
}

}  // namespace

void SetHttpConnectionMaker(THttpConnectionMaker AMaker) { Maker() = std::move(AMaker); }

bool HttpConnectionAvailable() { return static_cast<bool>(Maker()); }

std::unique_ptr<TBaseRemoteConnection> MakeHttpConnection(const AnsiString& AServerName,
                                                          const AnsiString& AdbFileName,
                                                          TConnectionOwner* ADataBase) {
  if (!Maker()) throw Platform::Exception("No HTTP transport in this program");
  return Maker()(AServerName, AdbFileName, ADataBase);
}

bool IsHttpConnection(const TBaseRemoteConnection* AConnection) {
  // By class name: this unit does not link the transport it asks about.
  return AConnection != nullptr && AConnection->ClassName() == "THTTPConnection";
}

bool WantsHttpConnection(bool AUseHttp, const AnsiString& AServerName) {
  return AUseHttp || AServerName.View().find("://") != std::string_view::npos;
}

}  // namespace Farvault
