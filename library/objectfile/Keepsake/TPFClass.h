#pragma once
// Class references of stored classes. A reader knows a stored object only by the class name
// in its file; the name leads, through the class register, to the class's record, and the
// record's factory is the class's virtual constructor: it makes an instance of exactly that
// class with the two owner arguments every stored class's constructor takes.
//
// A stored class declares its record with KV_PERSISTENT_CLASS at the top of its body:
//
//   class TInvoice : public Keepsake::TKVPersistFileObject {
//     KV_PERSISTENT_CLASS(TInvoice, Keepsake::TKVPersistFileObject)
//    public:
//     TInvoice(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
//     void Load(Platform::TStream& S) override;
//     void Store(Platform::TStream& S) override;
//   };
//
// and registers it once at start-up: Keepsake::RegPersistentClasses({&TInvoice::StaticClass()}).
// The class name written into files is the name given to the macro, so it must never change
// (RegisterClassNameRefactor maps an old stored name to its replacement).
//
// The records are function-local statics, ready before first use whatever the start-up order,
// and never change: they may be read from any thread.

#include <memory>

#include "Platform/TObject.h"

namespace Keepsake {

class TKVPersistFileObject;

// The record of a stored class: the platform's class record plus the virtual constructor.
// Every class whose record has TKVPersistFileObject's record in its parent chain has a record
// of this type (the macro below is the only way to give a stored class a record).
struct TPersistClassInfo : Platform::TClassInfo {
  using TFactory = std::unique_ptr<TKVPersistFileObject> (*)(Platform::TObject* IntOwnerList,
                                                             Platform::TObject* IntOwner);
  // Null for an abstract stored class: it can be named but not made.
  TFactory Create = nullptr;
};

// A class reference to TKVPersistFileObject or a class derived from it; nullptr is nil.
using TPFClass = const TPersistClassInfo*;

// The factory KV_PERSISTENT_CLASS puts into a class's record.
template <typename T>
std::unique_ptr<TKVPersistFileObject> CreatePersistentInstance(Platform::TObject* IntOwnerList,
                                                               Platform::TObject* IntOwner) {
  return std::make_unique<T>(IntOwnerList, IntOwner);
}

}  // namespace Keepsake

#define KV_PERSISTENT_CLASS_RECORD_(Self, Parent, Factory)                                         \
 public:                                                                                           \
  static const ::Keepsake::TPersistClassInfo& StaticClass() {                                      \
    static const ::Keepsake::TPersistClassInfo Info{{#Self, &Parent::StaticClass()}, Factory};     \
    return Info;                                                                                   \
  }                                                                                                \
  static ::Keepsake::TPFClass ClassRef() { return &StaticClass(); }                                \
  const ::Keepsake::TPersistClassInfo& PersistClassType() const override { return StaticClass(); } \
                                                                                                   \
 private:

// Gives a stored class its class record with its virtual constructor. The class needs a
// public constructor (Platform::TObject* IntOwnerList, Platform::TObject* IntOwner).
#define KV_PERSISTENT_CLASS(Self, Parent) \
  KV_PERSISTENT_CLASS_RECORD_(Self, Parent, &::Keepsake::CreatePersistentInstance<Self>)

// The same for a stored class that is never made by name (an abstract base of stored classes).
#define KV_PERSISTENT_ABSTRACT_CLASS(Self, Parent) \
  KV_PERSISTENT_CLASS_RECORD_(Self, Parent, nullptr)
