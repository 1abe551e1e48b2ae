/*
 * Checks object files in which raw bytes, string lists and whole objects lie side by side, and
 * objects attached to such a file through ResetOwner. The file starts with an 8-byte header
 * holding the offset of the class register, which follows the records. Nothing marks raw data, so
 * a reader must repeat the order of the writes. An attached object takes its class resolvers from
 * its new owner, so ResetOwner has to come before a direct Store or Load that involves a child.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KeepsakeTestSupport.h"
#include "Keepsake/TKVFileObjectOnRawStrm.h"
#include "Keepsake/TKVObjectFileWithRawStrm.h"
#include "Keepsake/TestClasses.h"
#include "Platform/PlatformText.h"
#include "PlatformTesting/TempDir.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace Keepsake {
namespace {

using Bytewell::AnsiString;
using KeepsakeTesting::B;
using KeepsakeTesting::KeepsakeTest;
using KeepsakeTesting::MessageOf;
using KeepsakeTesting::NoteRecord;
using KeepsakeTesting::TTestFolder;
using KeepsakeTesting::TTestNote;
using Platform::TObject;
using Platform::TStream;
using Platform::UnicodeString;
using PlatformTesting::ReadFileBytes;
using PlatformTesting::TTempDir;
using Tallyrack::TKVItemValue;
using Tallyrack::TKVStringPtrList;

// An application object kept beside raw data: its version, then one child folder.
class TRawHolder : public TKVFileObjectOnRawStrm {
  KV_PERSISTENT_CLASS(TRawHolder, TKVFileObjectOnRawStrm)

 public:
  using TKVFileObjectOnRawStrm::TKVFileObjectOnRawStrm;

  void Store(TStream& S) override {
    // The base part comes first and writes the data version; Load must read in the same order,
    // since the stream names no fields.
    TKVFileObjectOnRawStrm::Store(S);
    WriteStrmObject(&S, Folder.get());
  }
  void Load(TStream& S) override {
    TKVFileObjectOnRawStrm::Load(S);
    // Passing this makes the holder the owner of the folder it reads, matching the way the test
    // builds the folder for writing.
    Folder = ReadStrmObjectAs<TTestFolder>(&S, this);
  }

  std::unique_ptr<TTestFolder> Folder;
  using TKVPersistFileObject::FGetRegClassFunct;
  using TKVPersistFileObject::FRegObjFunct;
};

// Hands its child straight to the file it is attached to, between its own fields.
class TFileChildHolder : public TKVFileObjectOnRawStrm {
  KV_PERSISTENT_CLASS(TFileChildHolder, TKVFileObjectOnRawStrm)

 public:
  using TKVFileObjectOnRawStrm::TKVFileObjectOnRawStrm;

  void Store(TStream& S) override {
    TKVFileObjectOnRawStrm::Store(S);
    // The child goes to the owner, here the file, while the rest goes to S. Both must land in one
    // sequence, or the child would end up before or after its parent's record instead of between
    // the version and the "z".
    WriteStrmObject(Owner(), Child.get());
    WriteStrmString(S, AnsiString("z"));
  }

  std::unique_ptr<TTestNote> Child;
};

class RawStreamObjectFile : public KeepsakeTest {
 protected:
  UnicodeString Name() const { return Platform::Utf8ToUnicode(Dir.File("mixed.kvo")); }
  TTempDir Dir;
};

TEST_F(RawStreamObjectFile, RawDataStringListsAndObjectsShareOneFile) {
  {
    // The inner block closes the file before its bytes are compared, as the register and its
    // offset belong to the finished file.
    TKVObjectFileWithRawStrm File(Name(), fmObjFileCreate);
    File.TheFile()->WriteBuffer("RAW!", 4);
    TTestNote Note(nullptr, nullptr);
    Note.Title = "a";
    Note.Number = 1;
    File.WriteObject(&Note);

    TTestNote Listed(nullptr, nullptr);
    Listed.Title = "b";
    Listed.Number = 2;
    TKVStringPtrList List;
    List.AddObject(u"x", TKVItemValue(&Listed));
    List.AddObject(u"yz", TKVItemValue());
    File.WriteFileStrList(&List);

    const std::int32_t Raw = 0x11223344;
    File.TheFile()->WriteBuffer(&Raw, 4);

    TRawHolder Holder(nullptr, nullptr);
    Holder.Folder = std::make_unique<TTestFolder>(nullptr, &Holder);
    Holder.Folder->Name = "f";
    // The folder's register index comes from the file, so the holder must be attached before it is
    // stored. Store is called directly rather than through WriteObject, so the holder gets no
    // index of its own and its class doesn't appear in the register.
    Holder.ResetOwner(&File);
    Holder.Store(*File.TheFile());
  }

  const std::string Records =
      "RAW!" + NoteRecord(0, 'a', 1) + B({0x69, 0x2B, 2, 0, 1, 'x'}) + NoteRecord(0, 'b', 2) +
      B({2, 'y', 'z', 0xFF, 0xFF, 0x6A, 0x2B}) + B({0x44, 0x33, 0x22, 0x11}) +
      B({0x8C, 0x55, 1, 0, 0x8C, 0x55, 0x70, 0x2B, 1, 0, 0, 0, 'f', 0xFF, 0xFF});
  // Classes are listed in order of first use: the note got index 0 and is listed once although two
  // were written, and the folder got 1.
  const std::string Register = B({0x69, 0x2B, 2, 0, 9}) + "TTestNote" + B({0xFF, 0xFF, 11}) +
                               "TTestFolder" + B({0xFF, 0xFF, 0x6A, 0x2B});
  // The register starts right after the 8 header bytes and the records. The comparison below puts
  // the offset into a single byte, so the records here must stay short enough for it to remain
  // under 256.
  const auto Offset = static_cast<int>(8 + Records.size());
  EXPECT_EQ(ReadFileBytes(Dir.File("mixed.kvo")),
            B({0x34, 0x7D, 0x26, 0x01, Offset, 0, 0, 0}) + Records + Register);

  TKVObjectFileWithRawStrm File(Name(), fmObjFileRead);
  char Raw[4];
  File.TheFile()->ReadBuffer(Raw, 4);
  EXPECT_EQ(std::string(Raw, 4), "RAW!");
  auto Note = File.ReadObject(nullptr, nullptr);
  ASSERT_NE(Note, nullptr);
  EXPECT_EQ(static_cast<TTestNote&>(*Note).Title, AnsiString("a"));

  TTestNote Owner(nullptr, nullptr);
  auto List = std::make_unique<TKVStringPtrList>();
  // The second argument becomes the owner of the objects read, while their owner list is the list
  // itself.
  File.ReadFileStrList(List.get(), &Owner);
  ASSERT_EQ(List->Count(), 2);
  EXPECT_EQ(List->Get(0), u"x");
  EXPECT_EQ(List->Get(1), u"yz");
  auto* Listed = dynamic_cast<TTestNote*>(List->GetItemPointer(0).AsObject());
  ASSERT_NE(Listed, nullptr);
  EXPECT_EQ(Listed->Number, 2);
  EXPECT_EQ(Listed->OwnerList(), List.get());
  EXPECT_EQ(Listed->Owner(), &Owner);
  EXPECT_TRUE(List->GetItemPointer(1).IsNil());

  std::int32_t Number = 0;
  File.TheFile()->ReadBuffer(&Number, 4);
  EXPECT_EQ(Number, 0x11223344);

  TRawHolder Holder(nullptr, nullptr);
  // Attaching first lets Load turn the folder's stored index 1 into its class through the file's
  // register.
  Holder.ResetOwner(&File);
  Holder.Load(*File.TheFile());
  ASSERT_NE(Holder.Folder, nullptr);
  EXPECT_EQ(Holder.Folder->Name, AnsiString("f"));
  EXPECT_EQ(Holder.Folder->Owner(), &Holder);
  EXPECT_EQ(Holder.Owner(), &File);

  // The list already holds entries: nothing is read.
  EXPECT_EQ(MessageOf([&] { File.ReadFileStrList(List.get(), nullptr); }),
            "Read List With Existing Data 2");
  // Frees the list along with the note that was read into it.
  Tallyrack::FreeSListFO(List);
}

TEST_F(RawStreamObjectFile, AChildHandedToTheFileDuringAStoreLandsInsideItsParentsRecord) {
  // The holder itself goes through WriteObject here, so its class is registered, unlike TRawHolder
  // above, which is stored directly.
  RegPersistentClasses({&TFileChildHolder::StaticClass()});
  {
    TKVObjectFileWithRawStrm File(Name(), fmObjFileCreate);
    TFileChildHolder Holder(nullptr, nullptr);
    Holder.Child = std::make_unique<TTestNote>(nullptr, &Holder);
    Holder.Child->Title = "c";
    Holder.Child->Number = 3;
    Holder.ResetOwner(&File);
    File.WriteObject(&Holder);
  }
  // The holder is register index 0, its child 1: the child's record sits between the
  // holder's data version and its string.
  EXPECT_EQ(ReadFileBytes(Dir.File("mixed.kvo")),
            B({0x34, 0x7D, 0x26, 0x01, 40, 0, 0, 0}) + B({0, 0, 0x8C, 0x55}) +
                NoteRecord(1, 'c', 3) + B({0x70, 0x2B, 1, 0, 0, 0, 'z'}) +
                B({0x69, 0x2B, 2, 0, 16}) + "TFileChildHolder" + B({0xFF, 0xFF, 9}) + "TTestNote" +
                B({0xFF, 0xFF, 0x6A, 0x2B}));
}

TEST_F(RawStreamObjectFile, AnEmptyOrNilListIsTheBareFrame) {
  TKVObjectFileWithRawStrm File(Name(), fmObjFileCreate);
  TKVStringPtrList Empty;
  File.WriteFileStrList(&Empty);
  File.WriteFileStrList(nullptr);
  // Skips the header; the 12 bytes read next are two frames of six, each a start word, a count of
  // 0 and an end word.
  File.TheFile()->SetPosition(8);
  std::string Bytes(12, '\0');
  File.TheFile()->ReadBuffer(Bytes.data(), 12);
  EXPECT_EQ(Bytes, B({0x69, 0x2B, 0, 0, 0x6A, 0x2B, 0x69, 0x2B, 0, 0, 0x6A, 0x2B}));
}

TEST_F(RawStreamObjectFile, AFileWithoutReadAccessReadsNoList) {
  TKVObjectFileWithRawStrm File(Name(), fmObjFileCreate);
  TKVStringPtrList Written;
  Written.AddObject(u"a", TKVItemValue());
  Written.AddObject(u"b", TKVItemValue());
  File.WriteFileStrList(&Written);
  File.TheFile()->SetPosition(8);
  // Its objects' records would not be read, and the names would be read out of them.
  TKVStringPtrList Read;
  // A file opened for creating has no read access, so the call returns without an error, leaving
  // both the list and the position untouched.
  File.ReadFileStrList(&Read, nullptr);
  EXPECT_EQ(Read.Count(), 0);
  EXPECT_EQ(File.TheFile()->Position(), 8);
}

TEST_F(RawStreamObjectFile, ResetOwnerTakesAStoredOwnersResolvers) {
  TTestFolder Owner(nullptr, nullptr);
  Owner.FRegObjFunct = [](TObject*) { return 7; };
  Owner.FGetRegClassFunct = [](std::int32_t) { return TTestFolder::ClassRef(); };
  TRawHolder Holder(nullptr, nullptr);
  // A resolver of the holder's own, returning 3, which must give way to the owner's, returning 7.
  Holder.FRegObjFunct = [](TObject*) { return 3; };

  Holder.ResetOwner(&Owner);

  EXPECT_EQ(Holder.Owner(), &Owner);
  ASSERT_TRUE(Holder.HasRegFunction());
  ASSERT_TRUE(Holder.HasRegClassFunction());
  EXPECT_EQ(Holder.FRegObjFunct(nullptr), 7);
  EXPECT_EQ(Holder.FGetRegClassFunct(0), TTestFolder::ClassRef());
}

TEST_F(RawStreamObjectFile, ResetOwnerRefusesAnythingElse) {
  TTestFolder Owner(nullptr, nullptr);
  TRawHolder Holder(nullptr, &Owner);
  TObject Plain;
  EXPECT_EQ(MessageOf([&] { Holder.ResetOwner(nullptr); }), "Bad Owner");
  EXPECT_EQ(MessageOf([&] { Holder.ResetOwner(&Plain); }), "Bad Owner");
  // A refused owner leaves the earlier one in place.
  EXPECT_EQ(Holder.Owner(), &Owner);
}

TEST_F(RawStreamObjectFile, ResolversOfAFileThatIsGoneFailCleanly) {
  TRawHolder Holder(nullptr, nullptr);
  // The folder is what makes Store ask for a register index; the resolvers taken from the file are
  // then called after the file was destroyed and must raise an error rather than reach into it.
  Holder.Folder = std::make_unique<TTestFolder>(nullptr, &Holder);
  {
    TKVObjectFileWithRawStrm File(Name(), fmObjFileCreate);
    Holder.ResetOwner(&File);
  }
  Platform::TMemoryStream S;
  EXPECT_EQ(MessageOf([&] { Holder.Store(S); }), "No Db Object File Reference");
}

}  // namespace
}  // namespace Keepsake
