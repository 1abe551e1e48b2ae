#pragma once
// Saving a change to a business object that other processes may change at the same time.
//
// The engine refuses a save when another process wrote the object's record since this process
// read it, or holds its record lock: a False answer and a log line, nothing written. The copy
// in memory is then stale, and saving it again later would be taken and would put it over the
// other process's work. So a change is made through SaveChange: it is applied and saved; a
// refused save reads the object again from the database, applies the change again to what is
// there now and saves again, for at most SaveChangeRounds rounds, pausing a little between
// rounds while another process holds the record's lock. Only an answer of True means the
// change is on file. When every round is refused, the object is read once more, so that memory
// holds what is on file and not a change that never got there.
//
// The change is a function that can be applied to any state of the object (add an entry unless
// it is there; take the next code from the counter as it stands) and answers whether it left
// anything to save. Answering False (the object holds what was wanted already, or the change is
// only to be kept in memory for now) saves nothing, and SaveChange answers True. A change that
// raises stops SaveChange with that exception; raise before changing anything.
//
// An object that is not stored yet (no index object) takes the change in memory, where its
// first store writes it; so does an object whose own save is running now (its Store saving
// it again through another object): the running save writes it, and answers for it. Both
// answer True.
//
// Threads: as the object's database. Throws what the change throws.

#include <functional>

namespace Sharevault {
class TKVMultiUserDbBaseObj;
}

namespace KVDbGeneralObj {

// Rounds of read, apply, save before SaveChange gives up: enough for processes that write the
// same object one after the other, few enough that a record held locked (an edit dialog left
// open) is given up on within about a second.
inline constexpr int SaveChangeRounds = 8;

using TObjectChange = std::function<bool()>;

// AReadFirst: the object is read from the database before the change is first applied (for a
// change that checks what is on file, such as a rename of a listed user).
bool SaveChange(Sharevault::TKVMultiUserDbBaseObj& AObject, const TObjectChange& AChange,
                bool AReadFirst = false);

// The record lock an erase takes before anything linked to the object changes: the record is
// read again and locked, so that an object another process holds is refused first. Let go
// again when the hold ends, unless the object was erased (Erased) or this database held the
// lock already. An object not stored yet needs no lock: Held is True for it.
class TEraseHold {
 public:
  explicit TEraseHold(Sharevault::TKVMultiUserDbBaseObj& AObject);
  ~TEraseHold();
  TEraseHold(const TEraseHold&) = delete;
  TEraseHold& operator=(const TEraseHold&) = delete;

  // False when another process holds the record's lock.
  bool Held() const { return FHeld; }
  // The object is deleted (and freed): there is no lock left to let go.
  void Erased() { FObject = nullptr; }

 private:
  Sharevault::TKVMultiUserDbBaseObj* FObject = nullptr;
  bool FHeld = true;
};

}  // namespace KVDbGeneralObj
