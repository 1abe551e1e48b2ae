#pragma once
// Start-up and shut-down of the person and address unit. The application calls them
// explicitly, after the business object base's start-up:
//
//   Keepsake::KeepsakeStartUp();
//   Sharevault::SharevaultStartUp();
//   KvDbGeneralBaseObjs::KvDbGeneralBaseObjsStartUp();
//   KVDbGeneralObj::KVDbGeneralObjStartUp();   // registers the unit's stored classes
//   ...
//   KVDbGeneralObj::KVDbGeneralObjShutDown();  // empties AddressAlt1Values / AddressAlt2Values
//
// The stored classes are registered in this order: TCoreAddressObj, TKVDbAddressOnly,
// TKVDbName, TCoreConfigManager, TKVConfigBaseObj, TKvDbNmAddFormSvObj. Start-up also lets
// addresses find their database's city table: an address database's own (made when missing),
// else the database's first stored TCoreAddressObj; and lets the edit dialogs ask an address
// database for its logged-on user's privileges. Shut-down forgets both. A second start-up does
// nothing.
// Threads: call both on one thread while no other thread uses the unit. Throws nothing
// (registration failures are collected by Keepsake as start-up errors).

namespace KVDbGeneralObj {

void KVDbGeneralObjStartUp();
void KVDbGeneralObjShutDown();

}  // namespace KVDbGeneralObj
