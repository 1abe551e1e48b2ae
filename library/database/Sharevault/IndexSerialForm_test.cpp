// The 32-byte serial form of an index object and the readers of forms from peers.

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {
namespace {

using SharevaultTesting::A;
using SharevaultTesting::B;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;

// A form of object number Number whose record has FileOffset Offset.
std::string Form(int Number, std::int64_t Offset = 0, std::uint32_t LockId = 0) {
  // Lays out the form as four bytes of number, the 24 bytes of the encoded record, then four bytes
  // of lock id, 32 in all. The cases below cut or extend a form at offsets 4, 28 and 32, so a
  // change of layout here breaks those cuts.
  RObjRef Record;
  Record.FileOffset = Offset;
  const TRObjRefBytes Bytes = EncodeRObjRef(Record);
  std::string Out = B({Number & 0xFF, (Number >> 8) & 0xFF, 0, 0});
  Out.append(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
  // Low byte first: 0x11223344 is appended as 44 33 22 11.
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<char>(LockId >> (8 * I)));
  return Out;
}

// Puts the stream's length in four bytes before it, low byte first, so "abc" becomes 03 00 00 00
// 61 62 63.
std::string Sized(const std::string& Stream) {
  const auto N = static_cast<int>(Stream.size());
  return B({N & 0xFF, (N >> 8) & 0xFF, 0, 0}) + Stream;
}

// Records every key handed on for the supplementary indexes.
class TKeyRecordingDb : public TKVMultiUserDBObjectFile {
 public:
  // Takes the place of the real index update, so a test sees which keys were handed on, and in
  // what order, without any index file.
  void RemoteUpdateIdxEntry(int Slot, std::int32_t ObjectNo, const AnsiString& Key) override {
    Calls.emplace_back(Slot, ObjectNo, S(Key));
  }
  // Slot, object number and key text of each call, in call order; comparing the whole vector
  // therefore checks the order too.
  std::vector<std::tuple<int, int, std::string>> Calls;
};

class IndexSerialForm : public SharevaultTesting::SharevaultTest {};

TEST_F(IndexSerialForm, TheFormCarriesNumberRecordAndTheSendersLockId) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject Index(7, Db.get());
  RObjRef Record;
  Record.FileOffset = 0x0102030405060708;
  // As a little-endian double, 1.5 is six zero bytes followed by F8 3F, which shows both the
  // position and the byte order of the field.
  Record.LastWrite = 1.5;
  Record.Status = 0x1234;
  Record.Padding = 0xABCD;
  Record.LockID = 0x11223344;
  Index.SetCurrentIndexRecord(Record);
  // The sender's lock id is known only at run time, so the expected bytes are worked out from it.
  // It fills bytes 28 to 31, apart from the LockID inside the record at bytes 24 to 27.
  const std::uint32_t Id = Db->ProcessLockID();
  EXPECT_EQ(S(Index.Serialized()), B({7,
                                      0,
                                      0,
                                      0,
                                      8,
                                      7,
                                      6,
                                      5,
                                      4,
                                      3,
                                      2,
                                      1,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0xF8,
                                      0x3F,
                                      0x34,
                                      0x12,
                                      0xCD,
                                      0xAB,
                                      0x44,
                                      0x33,
                                      0x22,
                                      0x11,
                                      static_cast<int>(Id & 0xFF),
                                      static_cast<int>((Id >> 8) & 0xFF),
                                      static_cast<int>((Id >> 16) & 0xFF),
                                      static_cast<int>(Id >> 24)}));
  // A database that is not open has no lock id yet: the form ends in zeros.
  TKVMultiUserDBObjectFile Closed;
  TKVIndexObject Detached(7, &Closed);
  EXPECT_EQ(S(Detached.Serialized()).substr(28), B({0, 0, 0, 0}));
  EXPECT_EQ(MessageOf([] { TKVIndexObject Orphan(1, nullptr); }), "Index Must Have Owner");
}

TEST_F(IndexSerialForm, ReadersCheckTheLengthBeforeTheyRead) {
  const std::string Full = Form(5, 77, 0x11223344);
  EXPECT_EQ(MessageOf([&] { TKVIndexObject::IndexFromSerial(A(Full.substr(0, 3))); }),
            "IndexFromSerial");
  EXPECT_EQ(TKVIndexObject::IndexFromSerial(A(Full.substr(0, 4))), 5);
  // The record ends at byte 28 (4 for the number and 24 for itself), so 27 bytes are refused and
  // 28 are enough, even without the lock id.
  EXPECT_EQ(MessageOf([&] { TKVIndexObject::IndexCurRecordFromSerial(A(Full.substr(0, 27))); }),
            "IndexCurRecordFromSerial");
  EXPECT_EQ(TKVIndexObject::IndexCurRecordFromSerial(A(Full.substr(0, 28))).FileOffset, 77);
  char LockChar = 0;
  // A bare form of 32 bytes is refused here, because this reader also wants the lock character
  // that follows the form.
  EXPECT_EQ(MessageOf([&] { TKVIndexObject::IndexLockIdFromSerial(A(Full), LockChar); }),
            "IndexFromSerial");
  EXPECT_EQ(TKVIndexObject::IndexLockIdFromSerial(A(Full + "L"), LockChar), 0x11223344u);
  EXPECT_EQ(LockChar, '?');
  EXPECT_EQ(TKVIndexObject::IndexLockIdFromSerial(A(Full + "NX"), LockChar), 0x11223344u);
  EXPECT_EQ(LockChar, 'N');

  // "FRC" inside the form's own bytes is binary data, not a request.
  const std::string FrcInside = Form(0x43524640);  // the number's bytes spell "@FRC"
  // The number after "FRC" is the time-out in seconds: none asked for gives 0, a missing or
  // unreadable one gives 99, as does one too large for 32 bits, 500 is cut to 120, and -5 is
  // raised to 0. Other text may stand between the lock character and "FRC".
  const struct {
    std::string Bytes;
    int Seconds;
  } TimeOuts[] = {
      {Full + "N", 0},
      {Full + "NFRCabc", 99},
      {Full + "NFRC60", 60},
      {Full + "NFRC500", 120},
      {Full + "NFRC", 99},
      {Full + "NFRC-5", 0},
      {Full + "NFRC99999999999", 99},
      {FrcInside + "N", 0},
      {Full + "N xx FRC7", 7},
  };
  for (const auto& Case : TimeOuts) {
    EXPECT_EQ(TKVIndexObject::IndexLockTimeOutFromSerial(A(Case.Bytes)), Case.Seconds)
        << Case.Bytes.substr(32);
  }
}

TEST_F(IndexSerialForm, AFormIsAppliedOnlyToItsOwnNumber) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject Blank(0, Db.get());
  EXPECT_EQ(S(Blank.ExtractSerialData(A(Form(5, 300) + Sized("abc")))), "abc");
  EXPECT_EQ(Blank.index(), 5);  // a blank takes the number of the form
  EXPECT_EQ(Blank.CurrentOffset(), 300);

  TKVIndexObject Five(5, Db.get());
  RObjRef Mine;
  Mine.FileOffset = 123;
  Five.SetCurrentIndexRecord(Mine);
  EXPECT_EQ(MessageOf([&] { Five.ExtractSerialData(A(Form(6, 300))); }),
            "ExtractSerialData DataIdx:6 Index:5 Size:32");
  // The numbers agree here; the form is refused because it is one byte short of 32.
  EXPECT_EQ(MessageOf([&] { Five.ExtractSerialData(A(Form(5).substr(0, 31))); }),
            "ExtractSerialData DataIdx:5 Index:5 Size:31");
  // A record without data (deleted, or never written) leaves the index object's own.
  EXPECT_TRUE(Five.ExtractSerialData(A(Form(5, 0))).IsEmpty());
  EXPECT_EQ(Five.CurrentOffset(), 123);
  // The length promises five bytes but three follow, so the stream is refused rather than returned
  // short.
  EXPECT_EQ(MessageOf([&] {
              Five.ExtractSerialData(A(Form(5) + B({5, 0, 0, 0}) + "abc"));
            }),
            "Txn Size Error");
  EXPECT_EQ(S(Five.ExtractPriorToPop(A(Form(5) + Sized("xyz")))), "xyz");
  EXPECT_EQ(MessageOf([&] { Five.ExtractPriorToPop(A(Form(6) + Sized("xyz"))); }),
            "ExtractPriorToPop bad index");

  // PackageStrm writes the length prefix that the extracting methods read back; an empty stream
  // still gets its four zero bytes.
  EXPECT_EQ(S(Five.PackageStrm(AnsiString())), B({0, 0, 0, 0}));
  EXPECT_EQ(S(Five.PackageStrm(AnsiString("abc"))), B({3, 0, 0, 0}) + "abc");
}

TEST_F(IndexSerialForm, PackedKeysSettleEverySupplementaryIndexInOrder) {
  TKeyRecordingDb Db;
  TKVIndexObject Index(9, &Db);
  // One packed key: '*', the slot, the length, a zero byte, the text and a closing '*'. Slot 2
  // with "abc" gives 2A 02 03 00 61 62 63 2A.
  auto Key = [](int Slot, const std::string& Text) {
    return "*" + B({Slot, static_cast<int>(Text.size()), 0}) + Text + "*";
  };
  // Builds one call for each of the 36 slots in ascending order, with an empty key where none was
  // packed, since a slot left out of the form must still be settled.
  auto Expected = [](std::vector<std::pair<int, std::string>> Keys) {
    std::vector<std::tuple<int, int, std::string>> Calls;
    for (int Slot = 0; Slot < 36; ++Slot) {
      std::string Text;
      for (const auto& K : Keys) {
        if (K.first == Slot) Text = K.second;
      }
      Calls.emplace_back(Slot, 9, Text);
    }
    return Calls;
  };
  const std::string Head = Form(9) + Sized("stream");
  Index.SerialUpDateIndexes(A(Head + Key(2, "abc") + Key(5, "z")));
  EXPECT_EQ(Db.Calls, Expected({{2, "abc"}, {5, "z"}}));
  Db.Calls.clear();
  Index.SerialUpDateIndexes(A(Head));
  EXPECT_EQ(Db.Calls, Expected({}));
  Db.Calls.clear();
  // By the time slot 5 is handled, slot 2 has already been settled with an empty key, so the late
  // entry for it changes nothing.
  Index.SerialUpDateIndexes(A(Head + Key(5, "z") + Key(2, "late")));  // lower than 6: skipped
  EXPECT_EQ(Db.Calls, Expected({{5, "z"}}));

  // Slot 36 is one past the last slot, idxZ, which is 35.
  const struct {
    std::string Tail;
    std::string Shown;  // the 10 bytes from 4 before the entry
  } Refused[] = {
      {Key(36, "abc"), "ream" + B({'*', 36, 3, 0}) + "ab"},
      {"*" + B({3, 10, 0}) + "abc*", "ream" + B({'*', 3, 10, 0}) + "ab"},  // key past the end
      {"*" + B({3, 3, 0}) + "abcX", "ream" + B({'*', 3, 3, 0}) + "ab"},    // no closing '*'
      {"#" + B({3, 3, 0}) + "abc*", "ream" + B({'#', 3, 3, 0}) + "ab"},
  };
  for (const auto& Case : Refused) {
    Db.Calls.clear();
    EXPECT_EQ(MessageOf([&] { Index.SerialUpDateIndexes(A(Head + Case.Tail)); }),
              "SerialUpDateIndexes no *::" + Case.Shown);
    // Not even the slots below the refused entry were handed on, so a bad first entry leaves the
    // indexes as they were.
    EXPECT_TRUE(Db.Calls.empty());
  }
  EXPECT_EQ(MessageOf([&] {
              Index.SerialUpDateIndexes(A(Form(9) + B({9, 0, 0, 0}) + "ab"));
            }),
            "Txn Size Error");
  // An index object numbered 0 stands for no stored object yet, so no keys are handed on for it.
  TKVIndexObject Placeholder(0, &Db);
  Db.Calls.clear();
  Placeholder.SerialUpDateIndexes(A(Head));
  EXPECT_TRUE(Db.Calls.empty());
}

TEST_F(IndexSerialForm, RecordAccessorsKeepOffsetStatusAndBlockSizeConsistent) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject Index(1, Db.get());
  // A fixed clock lets the LastWrite stamped by SetCurrentOffset be compared exactly.
  Platform::SetClock([] { return 45000.25; });
  Index.SetCurrentOffset(0);
  EXPECT_EQ(Index.CurrentIndexRecord().Status, EmptyRecordStatus);
  EXPECT_EQ(Index.CurrentIndexRecord().LastWrite, 45000.25);
  EXPECT_TRUE(Index.ConfirmDeleteStatus());
  // A nonzero offset clears the empty status that offset 0 had set, so the record no longer counts
  // as deleted.
  Index.SetCurrentOffset(500);
  EXPECT_EQ(Index.CurrentIndexRecord().Status, 0);
  EXPECT_FALSE(Index.ConfirmDeleteStatus());
  Index.SetCurrentOffset(-1);
  Index.SetNew();
  EXPECT_EQ(Index.CurrentIndexRecord().Status, NewObjectStatus);
  Platform::SetClock(nullptr);

  EXPECT_EQ(MessageOf([&] { Index.SetCurAllocSize(100); }), "ReAllocating unlocked Record");
  // The block size may be changed once the record carries this process's lock id; before that the
  // call throws.
  Index.SetLockId(Db->ProcessLockID());
  Index.SetCurAllocSize(100);
  EXPECT_EQ(Index.CurrentAllocSize(), 100u);

  auto Plain = std::make_unique<SharevaultTesting::TTestClass1>(nullptr, nullptr);
  EXPECT_EQ(MessageOf([&] { Index.SetObject(std::move(Plain)); }), "Non DbObject on File");
  auto Business = std::make_unique<TKVMultiUserDbBaseObj>(nullptr, nullptr);
  // SetObject takes ownership, so a plain pointer is kept for the checks. It must not be used
  // after SetObject(nullptr) below.
  TKVMultiUserDbBaseObj* Held = Business.get();
  Index.SetObject(std::move(Business));
  EXPECT_EQ(Index.GetObject(), Held);
  EXPECT_EQ(Held->IndexObj(), &Index);
  // Held is already tied to Index, and CreateBlank refuses an object that has an index object.
  EXPECT_EQ(MessageOf([&] { TKVIndexObject::CreateBlank(Held, Db.get()); }),
            "TKVIndexObject.CreateBlank");
  Index.SetObject(nullptr);
  EXPECT_EQ(Index.GetObject(), nullptr);
}

}  // namespace
}  // namespace Sharevault
