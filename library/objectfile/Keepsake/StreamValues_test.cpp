/*
 * Checks string, object and graphic records at byte level: what the writers put on a stream is
 * compared with literal bytes, and hand-built bytes are fed to the readers. Failures are matched
 * by their exact message and often by the stream position or size left behind, since later fields
 * depend on how much a reader consumed. String tests go through the fixture's Object. Object tests
 * build their own parents and set the two resolver functions to lambdas, so a register index means
 * whatever the test says.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KeepsakeTestSupport.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TestClasses.h"
#include "Platform/TMemoryStream.h"

namespace Keepsake {
namespace {

using Bytewell::AnsiString;
using KeepsakeTesting::B;
using KeepsakeTesting::Bytes;
using KeepsakeTesting::MessageOf;
using KeepsakeTesting::StreamOf;
using KeepsakeTesting::TTestFolder;
using KeepsakeTesting::TTestNote;
using Platform::TMemoryStream;
using Platform::UnicodeString;

class StreamValues : public KeepsakeTesting::PersistentObjectTest {};

// The leading Word tells the forms apart: 0x70, 0x2B is 11120 for bytes and 0x71, 0x2B is 11121
// for UTF-16. The text "abc" comes out in the byte form because the writer tries the narrow form
// first. Empty text has an empty narrow form, which the writer takes as not narrowable, so it gets
// the UTF-16 marker, unlike an empty AnsiString.
TEST_F(StreamValues, StringRecordsHaveTheirByteLayout) {
  struct TCase {
    const char* Name;
    std::function<void(TKVPersistFileObject&, TMemoryStream&)> Write;
    std::string Expected;
  };
  const TCase Cases[] = {
      {"bytes abc", [](auto& O, auto& S) { O.WriteStrmString(S, AnsiString("abc")); },
       B({0x70, 0x2B, 3, 0, 0, 0, 'a', 'b', 'c'})},
      {"empty bytes", [](auto& O, auto& S) { O.WriteStrmString(S, AnsiString()); },
       B({0x70, 0x2B, 0, 0, 0, 0})},
      {"text abc", [](auto& O, auto& S) { O.WriteStrmString(S, UnicodeString(u"abc")); },
       B({0x70, 0x2B, 3, 0, 0, 0, 'a', 'b', 'c'})},
      {"empty text", [](auto& O, auto& S) { O.WriteStrmString(S, UnicodeString()); },
       B({0x71, 0x2B, 0, 0, 0, 0})},
      {"text U+0100", [](auto& O, auto& S) { O.WriteStrmString(S, UnicodeString(u"\u0100")); },
       B({0x71, 0x2B, 1, 0, 0, 0, 0x00, 0x01})},
      {"text a U+20AC", [](auto& O, auto& S) { O.WriteStrmString(S, UnicodeString(u"a\u20AC")); },
       B({0x71, 0x2B, 2, 0, 0, 0, 'a', 0, 0xAC, 0x20})},
  };
  for (const TCase& Case : Cases) {
    TMemoryStream S;
    Case.Write(*Object, S);
    EXPECT_EQ(Bytes(S), Case.Expected) << Case.Name;
  }
}

// Four records lie back to back, so a wrong count in one would spoil the next. The first three
// take 9, 8 and 6 bytes, which puts the position at 23, and the last header ends at 29. Bytes are
// widened one to one, so 0xE9 reads as U+00E9.
TEST_F(StreamValues, UnicodeReaderTakesBothFormsAndAnyEmptyRecord) {
  auto S = StreamOf(B({0x70, 0x2B, 3, 0, 0, 0, 'a', 'b', 0xE9}) +
                    B({0x71, 0x2B, 1, 0, 0, 0, 0xAC, 0x20}) + B({0x67, 0x2B, 0, 0, 0, 0}) +
                    B({0x71, 0x2B, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Object->ReadStrmUnicodeString(*S), u"ab\u00E9");
  EXPECT_EQ(Object->ReadStrmUnicodeString(*S), u"\u20AC");
  EXPECT_EQ(Object->ReadStrmUnicodeString(*S), u"");  // any marker with length 0: 6 bytes
  EXPECT_EQ(S->Position(), 23);
  EXPECT_EQ(Object->ReadStrmUnicodeString(*S), u"");  // a negative length reads nothing more
  EXPECT_EQ(S->Position(), 29);
}

// The length must not be zero here, or the record would pass as empty. The reader takes the 6-byte
// header and then 12 more bytes before it raises, so 18 of the 26 are gone.
TEST_F(StreamValues, UnicodeReaderRefusesAnotherRecordAfterEighteenBytes) {
  auto S = StreamOf(B({0x6F, 0x2B, 1, 0, 0, 0}) + std::string(20, 'x'));
  EXPECT_EQ(MessageOf([&] { Object->ReadStrmUnicodeString(*S); }), "Invalid String on File");
  EXPECT_EQ(S->Position(), 18);
}

// Neither character fits in a byte, so the first record is UTF-16: a 6-byte header and two units
// make 10 bytes. The bytes reader returns an empty string for it but must still step over the
// units, or the next call would take them for a header.
TEST_F(StreamValues, AnsiReaderConsumesAUnicodeRecordWholeSoTheNextFieldReads) {
  TMemoryStream S;
  Object->WriteStrmString(S, UnicodeString(u"\u0100\u0101"));
  Object->WriteStrmString(S, AnsiString("next"));
  S.SetPosition(0);
  EXPECT_EQ(Object->ReadStrmAnsiString(S), AnsiString());
  EXPECT_EQ(S.Position(), 10);
  EXPECT_EQ(Object->ReadStrmString(S), AnsiString("next"));
}

TEST_F(StreamValues, AnsiReaderRefusesBadRecords) {
  struct TCase {
    std::string Data;
    std::string Message;
  };
  // The limit and sign of the length are checked before the stream is asked for the bytes, so the
  // first two rows need no data after their header. A negative length raises here, whereas the
  // Unicode reader returns empty text for it. The row with only three bytes breaks off inside the
  // length itself.
  const TCase Cases[] = {
      {B({0x70, 0x2B, 0x01, 0xE1, 0xF5, 0x05}), "OverLength Ansi String on File"},  // 100000001
      {B({0x70, 0x2B, 0xFF, 0xFF, 0xFF, 0xFF}), "Invalid Ansi String on File"},
      {B({0x67, 0x2B, 2, 0, 0, 0, 'a', 'b'}), "Invalid Ansi String on File"},
      {B({0x70, 0x2B, 5, 0, 0, 0, 'a', 'b'}), "Truncated Record on File"},
      // 99999999 bytes announced, 3 delivered: refused before anything is allocated.
      {B({0x70, 0x2B, 0xFF, 0xE0, 0xF5, 0x05, 'a', 'b', 'c'}), "Truncated Record on File"},
      {B({0x70, 0x2B, 5}), "Truncated Record on File"},
      {B({0x71, 0x2B, 0xFF, 0xE0, 0xF5, 0x05, 'a', 'b'}), "Truncated Record on File"},
  };
  for (const TCase& Case : Cases) {
    auto S = StreamOf(Case.Data);
    EXPECT_EQ(MessageOf([&] { Object->ReadStrmAnsiString(*S); }), Case.Message)
        << AnsiString(std::string_view(Case.Data)).ToStdString();
  }
  // A zero-length record of another kind is complete: consumed, nothing raised.
  auto S = StreamOf(B({0x67, 0x2B, 0, 0, 0, 0}));
  EXPECT_EQ(Object->ReadStrmAnsiString(*S), AnsiString());
  EXPECT_EQ(S->Position(), 6);
}

TEST_F(StreamValues, UnicodeReaderRefusesCutAndOverlongRecords) {
  struct TCase {
    std::string Data;
    std::string Message;
  };
  // The second row announces two units, thus 4 bytes, and delivers 3. In the byte form the length
  // counts bytes, so the third row lacks 3 of its 4.
  const TCase Cases[] = {
      {B({0x71, 0x2B, 0x01, 0xE1, 0xF5, 0x05}), "OverLength Unicode String on File"},
      {B({0x71, 0x2B, 2, 0, 0, 0, 'a', 0, 'b'}), "Truncated Record on File"},
      {B({0x70, 0x2B, 4, 0, 0, 0, 'a'}), "Truncated Record on File"},
      {B({0x71, 0x2B}), "Truncated Record on File"},
  };
  for (const TCase& Case : Cases) {
    auto S = StreamOf(Case.Data);
    EXPECT_EQ(MessageOf([&] { Object->ReadStrmUnicodeString(*S); }), Case.Message);
  }
}

TEST_F(StreamValues, LongStringsReadBackWhole) {
  // Beyond the 200000-byte bounded copy of the byte layer.
  std::string Long(300001, '\0');
  // Since 7 is odd, the pattern runs through all 256 byte values before repeating, zero bytes
  // included, so a copy that stops at a zero byte would show.
  for (std::size_t I = 0; I < Long.size(); ++I) Long[I] = static_cast<char>(I * 7);
  // UTF-16 text is written in pieces of 32768 units, so this length takes four full pieces and a
  // last one of 18929.
  UnicodeString Wide(150001, u'\u4E2D');
  TMemoryStream S;
  Object->WriteStrmString(S, AnsiString(std::string_view(Long)));
  Object->WriteStrmString(S, Wide);
  S.SetPosition(0);
  EXPECT_EQ(Object->ReadStrmAnsiString(S).ToStdString(), Long);
  EXPECT_EQ(Object->ReadStrmUnicodeString(S), Wide);
}

TEST_F(StreamValues, ObjectRecordsCarryTheRegisterIndexThenTheChildsStore) {
  TTestFolder Parent(nullptr, nullptr);
  // The index is fixed at 3 for whatever object is passed, so the first two bytes written are
  // known.
  Parent.FRegObjFunct = [](Platform::TObject*) { return 3; };
  TTestNote Child(nullptr, nullptr);
  Child.Title = "t";
  Child.Number = 9;
  TMemoryStream S;
  Parent.WriteStrmObject(&S, &Child);
  Parent.WriteStrmObject(&S, nullptr);
  // In order: index 3, data version 21900 (0x558C), the title record with "t", the empty text
  // record, the number 9 in four bytes, and 0xFFFF for the nil child.
  EXPECT_EQ(Bytes(S), B({3,    0, 0x8C, 0x55, 0x70, 0x2B, 1, 0, 0, 0,    't', 0x71,
                         0x2B, 0, 0,    0,    0,    9,    0, 0, 0, 0xFF, 0xFF}));

  TTestFolder Reader(nullptr, nullptr);
  Reader.FGetRegClassFunct = [](std::int32_t Reference) {
    return Reference == 3 ? TTestNote::ClassRef() : nullptr;
  };
  S.SetPosition(0);
  // A stream stands in as owner list because the parameter takes a TObject; only its address is
  // compared below.
  Platform::TMemoryStream OwnerList;
  std::unique_ptr<TTestNote> Read = Reader.ReadStrmObjectAs<TTestNote>(&S, &OwnerList);
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->Title, AnsiString("t"));
  EXPECT_EQ(Read->Number, 9);
  EXPECT_EQ(Read->Owner(), &Reader);
  EXPECT_EQ(Read->OwnerList(), &OwnerList);
  // This pointer does not own the child; Read does.
  EXPECT_EQ(Reader.ReadStrmNewObject(), Read.get());
  EXPECT_EQ(Reader.ReadStrmObject(&S, nullptr), nullptr);
  EXPECT_EQ(S.Position(), S.Size());
}

TEST_F(StreamValues, ObjectRecordFailures) {
  TTestFolder Parent(nullptr, nullptr);
  TTestNote Child(nullptr, nullptr);
  TMemoryStream S;
  // The resolver is checked before the index is written, which is why the stream is still empty
  // afterwards.
  EXPECT_EQ(MessageOf([&] { Parent.WriteStrmObject(&S, &Child); }), "No Db Object File Reference");
  EXPECT_EQ(S.Size(), 0);
  Parent.WriteStrmObject(&S, nullptr);  // a nil child needs no resolver
  EXPECT_EQ(Bytes(S), B({0xFF, 0xFF}));
  // The destination is checked before the child, so even a nil child raises without a stream or
  // object file.
  EXPECT_EQ(MessageOf([&] { Parent.WriteStrmObject(nullptr, nullptr); }),
            "StreamOrDbFileRef Must be a Stream or TKVObjectFile");
  EXPECT_EQ(MessageOf([&] { Parent.ReadStrmObject(&Child, nullptr); }),
            "StreamOrDbFileRef Must be a Stream or TKVObjectFile");

  // Without a class resolver the record stays unread after its index.
  auto NoResolver = StreamOf(B({7, 0, 1, 2}));
  EXPECT_EQ(Parent.ReadStrmObject(NoResolver.get(), nullptr), nullptr);
  EXPECT_EQ(NoResolver->Position(), 2);

  // A resolver that knows no class for the index raises, while having no resolver at all returns
  // nil quietly.
  Parent.FGetRegClassFunct = [](std::int32_t) -> TPFClass { return nullptr; };
  auto Unknown = StreamOf(B({7, 0, 1, 2}));
  EXPECT_EQ(MessageOf([&] { Parent.ReadStrmObject(Unknown.get(), nullptr); }),
            "Invalid Class from file RegIdx=7");

  Parent.FGetRegClassFunct = [](std::int32_t) { return TTestFolder::ClassRef(); };
  // These bytes form a complete folder record: index 1, version 21900, an empty name and a nil
  // note. Only the class can make the read fail.
  auto Wrong = StreamOf(B({1, 0, 0x8C, 0x55, 0x70, 0x2B, 0, 0, 0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(MessageOf([&] { Parent.ReadStrmObjectAs<TTestNote>(Wrong.get(), nullptr); }),
            "Unexpected Object Type TTestFolder");
  EXPECT_EQ(TKVPersistFileObject::TotalCreatedObjects(), 3);  // the wrong one was freed

  // The resolver still answers with the folder class and no class is demanded, so the child is
  // made and its Load fails on the one-byte version.
  auto Cut = StreamOf(B({1, 0, 0x8C}));
  EXPECT_EQ(MessageOf([&] { Parent.ReadStrmObject(Cut.get(), nullptr); }),
            "Truncated Record on File");
  // The pointer is cleared when a read starts and set only after Load returns, so it does not
  // point at the child destroyed by the exception.
  EXPECT_EQ(Parent.ReadStrmNewObject(), nullptr);
}

// Both calls raise before using their arguments, so a null graphic and an empty stream are enough.
TEST_F(StreamValues, GraphicsAreNotSupported) {
  TMemoryStream S;
  EXPECT_EQ(MessageOf([&] { Object->WriteStrmGraphic(S, nullptr); }),
            "Cannot Support StrmGraphic on Non Windows");
  EXPECT_EQ(MessageOf([&] { Object->ReadStrmGraphic(S); }),
            "Cannot Support StrmGraphic on Non Windows");
}

}  // namespace
}  // namespace Keepsake
