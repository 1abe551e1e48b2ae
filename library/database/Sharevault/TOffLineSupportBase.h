#pragma once
// TOffLineSupportBase: the base of a remote database's offline support, which keeps a local
// cache and copies server files in the background. The engine reaches it only through the
// database's OfflineObj; this base is never meant to be used itself, and each operation
// raises its "is Illegal" text (Platform::Exception).
// Ownership: the database is not owned. Threads: as its database.

#include "Bytewell/AnsiString.h"
#include "Platform/TObject.h"

namespace Sharevault {

class TKVMultiUserDBObjectFile;

class TOffLineSupportBase : public Platform::TObject {
  KV_CLASS(TOffLineSupportBase, Platform::TObject)

 public:
  explicit TOffLineSupportBase(TKVMultiUserDBObjectFile* ADB) : FDb(ADB) {}

  // Refreshes the key list of a supplementary index (Index) in the background.
  virtual void OLRefreshSupIndexList(Platform::TObject* Index, const Bytewell::AnsiString& Ext);
  // Copies a server file into a local file.
  virtual bool OLStreamACopyOfFileFromServer(const Bytewell::AnsiString& ServerName,
                                             const Bytewell::AnsiString& LocalName);
  // The same, deleting the server's copy afterwards.
  virtual bool OLStreamACopyOfFileFromServerAndDelete(const Bytewell::AnsiString& ServerName,
                                                      const Bytewell::AnsiString& LocalName);

 protected:
  TKVMultiUserDBObjectFile* FDb;
};

}  // namespace Sharevault
