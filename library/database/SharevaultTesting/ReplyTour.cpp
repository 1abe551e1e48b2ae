/*
 * Drives a loopback client through a fixed series of requests and converts replies to and from a
 * byte script. The tour runs its requests through Step, so a refusal ends one step and the next
 * still runs. The number of the record saved early on decides whether the lock steps and the
 * deletion take place. ReplyRecord writes the layout that TReplyScript::Next reads, so the two
 * must change together.
 */
#include "SharevaultTesting/ReplyTour.h"

#include <functional>
#include <memory>

#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/IndexRef.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TransactionCodes.h"
#include "SharevaultTesting/SoakRecord.h"

namespace SharevaultTesting {

namespace {

void Step(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Platform::Exception&) {
    // Refused: the client goes on with its next request.
  }
}

// A new record saved through the client: the database holds it once it has a number, else it
// is freed here.
std::int32_t SaveNewRecord(TLoopbackClientDb& Client) {
  auto Record = std::make_unique<TSoakRecord>(nullptr, nullptr);
  Record->Stamp = "t.1";
  Record->Prev = "-";
  Record->Key1 = "K1";
  Record->Key2 = "K2";
  Record->Body = "body";
  TSoakRecord* Saved = Record.get();
  // Run after a failed save as well as a good one, since a save may raise after the record got its
  // number. Freeing the record then would leave the index entry pointing at freed memory.
  auto Settle = [&] {
    const Sharevault::TKVIndexObject* Index = Saved->IndexObj();
    if (Index != nullptr && !Index->BlankIndx() && Index->GetObject() == Saved) {
      (void)Record.release();
    }
  };
  try {
    Client.WriteIndexedObject(Saved);
  } catch (const Platform::Exception&) {
    Settle();
    // Zero even if the database kept the record, so the tour skips its lock and delete steps.
    return 0;
  }
  Settle();
  return Record ? 0 : Saved->index();
}

}  // namespace

void RunReplyTour(TLoopbackClientDb& Client) {
  // The harness's two indexes, as its database declares them.
  auto Key = [](Sharevault::TKVMultiUserDbBaseObj* Obj, bool First) {
    auto* Record = dynamic_cast<TSoakRecord*>(Obj);
    // Objects of another class get an empty key.
    if (Record == nullptr) return Bytewell::AnsiString();
    return First ? Record->Key1 : Record->Key2;
  };
  // A second tour with the same client finds the indexes in place and does not add them again.
  if (Client.SupIndex(Sharevault::idx0) == nullptr) {
    // Key is captured by copy because the client keeps this function after the tour has returned.
    Client.AddIndex([Key](Sharevault::TKVMultiUserDbBaseObj* Obj) { return Key(Obj, true); },
                    Sharevault::idx0, false);
    Client.AddIndex([Key](Sharevault::TKVMultiUserDbBaseObj* Obj) { return Key(Obj, false); },
                    Sharevault::idx1, true);
  }
  Step([&] { Client.Connect(); });
  Step([&] { Client.BuildIndexRefList(); });
  Step([&] { Client.TotalObjectsInDb(); });
  for (std::int32_t N = 1; N <= ReplyTourReads; ++N) {
    Step([&] { Client.ReadFileObjectByIndex(N); });
  }
  std::int32_t Saved = 0;
  Step([&] { Saved = SaveNewRecord(Client); });
  Step([&] {
    Sharevault::TKVMultiUserDbBaseObj Loose(nullptr, nullptr);
    Client.AllocateNewIndex(&Loose);
    Client.PreAllocateIndex(Loose.IndexObj());
  });
  if (Saved > 0) {
    Sharevault::TKVIndexObject* Index = Client.IndexObjByRefNo(Saved);
    if (Index != nullptr) {
      // Lock, queries and unlock are separate steps, so the unlock is still tried when one before
      // it is refused.
      Step([&] { Client.LockUnlockIndex(Index, true, Client.ProcessLockID()); });
      Step([&] { Client.ReadRemoteLock(Index, true); });
      Step([&] { Client.RemoteObjectStillCurrent(Index); });
      Step([&] { Client.LockUnlockIndex(Index, false, Client.ProcessLockID()); });
      Step([&] {
        Platform::TMemoryStream Strm;
        Client.PopStream(Strm, Index, false);
      });
    }
  }
  Step([&] { Client.ReadFileObjectBySecondaryIndex("K1", Sharevault::idx0, true, true); });
  Step([&] { Client.ReadFileObjectBySecondaryIndex("K", Sharevault::idx1, false, false); });
  for (std::int32_t I = 0; I < ReplyTourReads; ++I) {
    bool End = false;
    Step([&] {
      // End stays false when the call raises, so a refused step does not stop the walk; only a
      // null result does. The last argument is true in the first round alone.
      End = Client.NextPrevObjectByClass(TSoakRecord::ClassRef(), false, true, I == 0) == nullptr;
    });
    if (End) break;
  }
  Step([&] { Client.GetSizeOfRemoteFile("soak.VIL"); });
  Step([&] {
    Platform::TMemoryStream Copy;
    Client.StreamACopyOfFileFromServer("soak.VIL", "", &Copy);
  });
  Step([&] {
    Platform::TMemoryStream Copy;
    Client.CopyLargeServerFileToStream(&Copy, "soak.VIL");
  });
  // Deleted only now, so the key lookups and the class walk above run while the record is still
  // stored.
  if (Saved > 0) Step([&] { Client.DeleteObject(Saved); });
  Step([&] {
    if (Client.StartBulkUpDate()) Client.EndBulkUpDate();
  });
  Step([&] { Client.RemoteEmailAction(); });
  Step([&] { Client.LogServerDetails(); });
}

std::string ReplyRecord(const TTxnReply& Reply) {
  const std::string_view Body = Reply.Body.View();
  std::string Record(1, Reply.Code.View() == Sharevault::cReturnError().View() ? '\1' : '\0');
  // A body of 300 bytes gives the length bytes 44, 1, 0, 0.
  for (int I = 0; I < 4; ++I) Record.push_back(static_cast<char>(Body.size() >> (8 * I)));
  return Record + std::string(Body);
}

// The script reads the caller's bytes in place, so they must outlive it.
TTxnReply TReplyScript::Next(const AnsiString& Request) {
  const AnsiString Code(Request.View().substr(0, 3));
  if (FAt >= FSize) return {Code, {}};
  const std::uint8_t Flags = FData[FAt++];
  std::size_t Length = 0;
  for (int I = 0; I < 4 && FAt < FSize; ++I) {
    Length |= static_cast<std::size_t>(FData[FAt++]) << (8 * I);
  }
  // FAt never passes FSize, so the subtraction cannot wrap. With 10 bytes in all and 5 read, a
  // stated length of 300 becomes 5.
  if (Length > FSize - FAt) Length = FSize - FAt;
  const AnsiString Body(std::string_view(reinterpret_cast<const char*>(FData + FAt), Length));
  FAt += Length;
  // Only bit 0 counts; the other flag bits are ignored.
  return {(Flags & 1) != 0 ? Sharevault::cReturnError() : Code, Body};
}

}  // namespace SharevaultTesting
