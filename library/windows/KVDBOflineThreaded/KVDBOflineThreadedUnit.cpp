/*
 * Connects the offline support to the engine: start-up registers the cache's stored class and
 * installs the function that makes a TOffLineSupport for a remote database. Shut-down empties only
 * that function; the class registration is not undone here.
 */
#include "KVDBOflineThreaded/KVDBOflineThreadedUnit.h"

#include <memory>

#include "Farvault/OfflineSupportMaker.h"
#include "KVDBOflineThreaded/OffLineDbCache.h"
#include "KVDBOflineThreaded/TOffLineSupport.h"
#include "Keepsake/ClassRegister.h"

namespace KVDBOflineThreaded {

void KVDBOflineThreadedStartUp() {
  // Called again after the class register was freed, it registers again.
  if (!Keepsake::ReferenceClassbyClassName(u"TOffLineDbCache"))
    Keepsake::RegPersistentClasses({TOffLineDbCache::ClassRef()});
  Farvault::SetOfflineSupportMaker([](Farvault::TKVMultiUserDBRemote* ADb) {
    return std::unique_ptr<Sharevault::TOffLineSupportBase>(std::make_unique<TOffLineSupport>(ADb));
  });
}

void KVDBOflineThreadedShutDown() { Farvault::SetOfflineSupportMaker({}); }

}  // namespace KVDBOflineThreaded
