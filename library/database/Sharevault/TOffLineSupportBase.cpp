/*
 * Supplies the base bodies of the offline operations, each of which throws a Platform::Exception
 * naming itself, so a derived class has to override an operation before it can be called. The two
 * bool functions never return a value.
 */
#include "Sharevault/TOffLineSupportBase.h"

#include "Platform/Exception.h"

namespace Sharevault {

void TOffLineSupportBase::OLRefreshSupIndexList(Platform::TObject*, const Bytewell::AnsiString&) {
  throw Platform::Exception("TOffLineSupportBase.OLRefreshSupIndexList is Illegal");
}

bool TOffLineSupportBase::OLStreamACopyOfFileFromServer(const Bytewell::AnsiString&,
                                                        const Bytewell::AnsiString&) {
  throw Platform::Exception("TOffLineSupportBase.OLStreamACopyOfFileFromServer is Illegal");
}

bool TOffLineSupportBase::OLStreamACopyOfFileFromServerAndDelete(const Bytewell::AnsiString&,
                                                                 const Bytewell::AnsiString&) {
  throw Platform::Exception(
      "TOffLineSupportBase.OLStreamACopyOfFileFromServerAndDelete is Illegal");
}

}  // namespace Sharevault
