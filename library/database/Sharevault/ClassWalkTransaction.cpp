// The class walk of a remote database: one step per "Cit" exchange, made by the server.
//
//   request (client to server), integers 32-bit little-endian:
//     0   4   the position the step starts from (the object number last found, 0 = none)
//     4   1   'Y' going backwards, 'N' forwards
//     5   1   'Y' descendants included, 'N' not
//     6   4   'N' at 5: the class reference (register index of the walked class)
//             'Y' at 5: n, the entries of the match table
//     10  n   'Y' at 5 only: one byte per register index 0 .. n-1, 'Y' when it is walked
//   The request is exactly 10 bytes, or 10 + n with descendants.
//
//   answer (server to client):
//     0   4   the new position: the object number found, 0 when the walk ended
//     4   32  only for an object found: its serial form (TKVIndexObject.h)
//     36  4+s only for an object found: its stream as it lies in the data file, behind its
//             4-byte size (s = 0 for a deleted object)
//
// Register indexes are the server's: the client's register list is the server's copy.
// Both bodies come from a peer. The server keeps the position within its index list, so
// that no number of the request can send a step over two thousand million numbers; the
// client takes no answer whose object is not the position's.

#include "Platform/Exception.h"
#include "Sharevault/TClassIndexRef.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TransactionCodes.h"
#include "Sharevault/TxnSzRecord.h"

namespace Sharevault {

namespace {

constexpr int CitRequestHead = 10;
constexpr int CitPositionSize = 4;

std::int32_t Int32At(const AnsiString& Data, int Offset) {
  TTxnSzRecord Field;
  Field.FrmString(Data, Offset);
  return static_cast<std::int32_t>(Field.Sz);
}

AnsiString Int32Text(std::int32_t Value) {
  TTxnSzRecord Field;
  Field.Sz = static_cast<std::uint32_t>(Value);
  return Field.AsString();
}

}  // namespace

AnsiString TClassIndexRef::Serialized() {
  if (FOwnerDB == nullptr) return {};
  if (FOwnerDB->RemoteFile()) {
    std::string Request(Int32Text(FLastIndex).View());
    Request += FGoingBackwards ? 'Y' : 'N';
    if (FIncludeDecendants) {
      Request += 'Y';
      Request += Int32Text(static_cast<std::int32_t>(FInclude.size())).View();
      for (const bool Walked : FInclude) Request += Walked ? 'Y' : 'N';
    } else {
      Request += 'N';
      Request += Int32Text(FClassRef).View();
    }
    return AnsiString(std::string_view(Request));
  }
  AnsiString Answer = Int32Text(FLastIndex);
  if (FLastIndex == 0 || FLastIndex > FOwnerDB->TotalObjectsInDb()) return Answer;
  TKVIndexObject* Index = nullptr;
  try {
    Index = FOwnerDB->IndexObjByRefNo(FLastIndex);
  } catch (const Platform::Exception&) {
    return Answer;  // no such index object: the position alone
  }
  return Answer + Index->Serialized() +
         Index->PackageStrm(FOwnerDB->PopRemoteStringAsStream(Index));
}

TKVMultiUserDbBaseObj* TClassIndexRef::ExtractSerialData(const AnsiString& AData) {
  if (FOwnerDB == nullptr) return nullptr;
  const std::int32_t Position = Int32At(AData, 0);

  if (FOwnerDB->RemoteFile()) {
    // Nothing behind the position, or a position no object can have: the walk has ended.
    // (Left where it was, a position would give the last object again and again.)
    if (Position <= 0 || AData.Length() <= CitPositionSize) {
      FLastIndex = 0;
      return nullptr;
    }
    const AnsiString Found(AData.View().substr(CitPositionSize));
    if (TKVIndexObject::IndexFromSerial(Found) != Position) {
      throw Platform::Exception("Bad Index From Remote");
    }
    TKVIndexObject* Index = FOwnerDB->IndexObjByRefNo(Position);
    FLastIndex = Position;
    // The answer carries the object: no second exchange to read it.
    if (Index->GetObject() != nullptr) {
      std::uint16_t Status = 0;
      Index->RefreshDbObject(Status, false, Found);
    } else {
      Index->ReadObjectFromDb(Found);
    }
    return dynamic_cast<TKVMultiUserDbBaseObj*>(Index->GetObject());
  }

  const std::int64_t Length = AData.Length();
  if (Length < CitRequestHead) throw Platform::Exception("Bad Sz");
  // Kept within the index list: a step from there ends or turns at once.
  const auto Count = FOwnerDB->GetListofIndexObjects().Count();
  FLastIndex = Position < 0 ? 0 : (Position > Count ? Count : Position);
  const std::string_view Bytes = AData.View();
  FGoingBackwards = Bytes[4] == 'Y';
  FIncludeDecendants = Bytes[5] == 'Y';
  const std::int32_t Field = Int32At(AData, 6);
  if (!FIncludeDecendants) {
    if (Length != CitRequestHead) throw Platform::Exception("Bad Sz");
    FClassRef = Field;
    FInclude.clear();
    return nullptr;
  }
  if (Length != CitRequestHead + std::int64_t{Field}) throw Platform::Exception("Bad Sz");
  FClassRef = -1;
  FInclude.assign(static_cast<std::size_t>(Field), false);
  for (std::int32_t I = 0; I < Field; ++I) {
    FInclude[static_cast<std::size_t>(I)] =
        Bytes[static_cast<std::size_t>(CitRequestHead + I)] == 'Y';
  }
  return nullptr;
}

// One step of Walker on a remote database: "Cit" with its request through
// DispatchTransaction, the answer read back into it; the object found, nullptr at the end
// of the walk or for no walker.
TKVMultiUserDbBaseObj* TKVMultiUserDBObjectFile::GetByClassTransaction(TClassIndexRef* Walker) {
  if (Walker == nullptr) return nullptr;
  return Walker->ExtractSerialData(
      DispatchTransaction(cClassIndexTransaction() + Walker->Serialized()));
}

// The server's side of "Cit": a walker without a class takes the client's request, steps
// once over this database's index list and answers. Raises "Bad Sz" for a malformed request.
AnsiString TKVMultiUserDBObjectFile::RemoteNextPrevByClass(const AnsiString& AData) {
  TClassIndexRef Walker(nullptr, this, false, false);
  Walker.ExtractSerialData(AData);
  Walker.DoNext();
  return Walker.Serialized();
}

}  // namespace Sharevault
