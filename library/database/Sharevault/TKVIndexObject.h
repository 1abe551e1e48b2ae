#pragma once
// TKVIndexObject: one stored object's handle on its prime-index record: the object number,
// the record as last read from or written to the file (current) and as it was before the last
// re-read (old), and the database it belongs to (not owned).
// Threads: as its database.

#include <cstdint>

#include "Platform/TObject.h"
#include "Sharevault/RObjRef.h"

namespace Sharevault {

class TKVMultiUserDBObjectFile;

class TKVIndexObject : public Platform::TObject {
  KV_CLASS(TKVIndexObject, Platform::TObject)

 public:
  TKVIndexObject(TKVMultiUserDBObjectFile* Db, std::int32_t IndexNo) : FDb(Db), FIndexNo(IndexNo) {}

  std::int32_t IndexNo() const { return FIndexNo; }
  TKVMultiUserDBObjectFile* Db() const { return FDb; }
  const RObjRef& CurrentRecord() const { return FCurrentRecord; }
  const RObjRef& OldRecord() const { return FOldRecord; }
  // Makes Record the current record; the previous current record becomes the old one.
  void SetCurrentIndexRecord(const RObjRef& Record) {
    FOldRecord = FCurrentRecord;
    FCurrentRecord = Record;
  }

 private:
  TKVMultiUserDBObjectFile* FDb;
  std::int32_t FIndexNo;
  RObjRef FCurrentRecord;
  RObjRef FOldRecord;
};

}  // namespace Sharevault
