/*
 * Checks object files byte by byte: most tests write a file through one object, let its destructor
 * close it, then compare the raw bytes or open it again and read. A file is an eight-byte header
 * (magic, then the register list's offset), the records, and the register list, which closing
 * writes together with the offset. An offset of 0 therefore marks a file that was never closed.
 * Small derived classes open up or replace parts of the file class, and the fixture gives each
 * test its own folder. Expected offsets are sums of record sizes, so changing a stored class's
 * fields shifts them.
 */
#include "Keepsake/TKVObjectFile.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KeepsakeTestSupport.h"
#include "Keepsake/TestClasses.h"
#include "Platform/Clock.h"
#include "Platform/FileServices.h"
#include "PlatformTesting/FuzzSeeds.h"
#include "PlatformTesting/TempDir.h"

namespace Keepsake {
namespace {

using Bytewell::AnsiString;
using KeepsakeTesting::B;
using KeepsakeTesting::KeepsakeTest;
using KeepsakeTesting::MessageOf;
using KeepsakeTesting::NoteRecord;
using KeepsakeTesting::TTestFolder;
using KeepsakeTesting::TTestNote;
using Platform::UnicodeString;
using PlatformTesting::ReadFileBytes;
using PlatformTesting::TTempDir;
using PlatformTesting::WriteFileBytes;

// Gives the four bytes of Value, lowest first, as the header stores them: 4000 is 0x0FA0 and
// becomes A0 0F 00 00. The shifts work on the unsigned copy so that a negative value, such as a
// magic with its top bit set, does not drag sign bits along.
std::string Int32Bytes(std::int32_t Value) {
  const auto U = static_cast<std::uint32_t>(Value);
  return B({static_cast<int>(U & 0xFF), static_cast<int>((U >> 8) & 0xFF),
            static_cast<int>((U >> 16) & 0xFF), static_cast<int>(U >> 24)});
}

// A stored class no unit registers.
class TStray : public TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TStray, TKVPersistFileObject)

 public:
  using TKVPersistFileObject::TKVPersistFileObject;
};

// A stored class whose Store fails halfway through its fields.
class THalfStored : public TKVPersistFileObject {
  KV_PERSISTENT_CLASS(THalfStored, TKVPersistFileObject)

 public:
  using TKVPersistFileObject::TKVPersistFileObject;
  // The base part and one string have gone to S before the exception leaves, so the caller is left
  // holding a partly stored record that it has to drop.
  void Store(Platform::TStream& S) override {
    TKVPersistFileObject::Store(S);
    WriteStrmString(S, AnsiString("half"));
    throw EInvalidPersistentFileAction("Store failed");
  }
};

// Reaches the stream and the register list, as a derived file class can.
class TOpenFile : public TKVObjectFile {
 public:
  using TKVObjectFile::TKVObjectFile;
  // Dereferences the lent stream, so it may be called only while the file is open. Tests use it to
  // move the position behind the file's back.
  Platform::TFileStream& Stream() { return *LendStream(); }
  // Gives the live list, not a copy: a name added here takes the next index, and closing writes it
  // out with the others.
  Tallyrack::TKVStringPtrList& Register() { return *FRegisterList; }
};

// A database file class as the engine makes one: its own magic rule and fmDbOpen allowed.
class TSharedFile : public TKVObjectFile {
 public:
  // The base constructor is told not to open, and Open runs in this body instead. During a base
  // constructor virtual calls do not reach the derived class, so MagicNoIsOK and
  // ThisIsAMultiUserDbFile below would be passed over. It also comes after Encrypted has been
  // given its false, so the value set while opening stays.
  TSharedFile(const UnicodeString& FName, std::uint16_t OpenMode) : TKVObjectFile(TDeferOpen{}) {
    Open(FName, OpenMode);
  }
  // Accepts the encrypted magic in addition to whatever the base accepts. Encrypted is set on
  // every call, so it tells about the last key tested.
  bool MagicNoIsOK(std::int32_t Key) override {
    Encrypted = Key == (MagicNumber ^ EncryptMagicNumberWith);
    return Encrypted || TKVObjectFile::MagicNoIsOK(Key);
  }
  bool ThisIsAMultiUserDbFile() override { return true; }
  bool Encrypted = false;
};

// A file class whose register is kept elsewhere, as a shared database's is: it counts the
// registrations that reach it and refills its own list from the shared names on demand.
class TRegisterElsewhereFile : public TKVObjectFile {
 public:
  // Opens from its own body for the same reason as TSharedFile: the overrides are in force only
  // once the base constructor is done.
  TRegisterElsewhereFile(const UnicodeString& FName, std::uint16_t OpenMode)
      : TKVObjectFile(TDeferOpen{}) {
    Open(FName, OpenMode);
  }
  // Counts the call and lets the base hand out the index, so the file written is the same as
  // without the override.
  std::int32_t RegisterObject(Platform::TObject* Obj) override {
    ++Registrations;
    return TKVObjectFile::RegisterObject(Obj);
  }
  void ReLoadRegisterList() override {
    ++Reloads;
    // Starts at the list's present count, so only names not yet held are added. Indexes already
    // given out keep their meaning, and a second reload with nothing new in Shared changes
    // nothing.
    for (int I = FRegisterList->Count(); I < static_cast<int>(Shared.size()); ++I) {
      FRegisterList->Add(Shared[static_cast<std::size_t>(I)]);
    }
  }
  // The names in index order: the position in this vector is the register index that records use.
  std::vector<UnicodeString> Shared;
  int Registrations = 0;
  int Reloads = 0;
};

class ObjectFile : public KeepsakeTest {
 protected:
  // The file classes take a UnicodeString while the byte helpers take a std::string; this gives
  // the first form of the path that Dir.File gives in the second.
  UnicodeString Name(const char* File = "notes.kvo") const {
    return Platform::Utf8ToUnicode(Dir.File(File));
  }

  // Three objects of two classes into a new file.
  void WriteSmallFile() {
    // Declared first and so destroyed last, after the objects it wrote. Its destructor writes the
    // register list and the offset, so the file is complete only when this method has returned.
    TKVObjectFile File(Name(), fmObjFileCreate);
    TTestNote First(nullptr, nullptr);
    First.Title = "a";
    First.Number = 1;
    TTestFolder Folder(nullptr, nullptr);
    Folder.Name = "f";
    Folder.Note = std::make_unique<TTestNote>(nullptr, &Folder);
    Folder.Note->Title = "b";
    Folder.Note->Number = 2;
    TTestNote Last(nullptr, nullptr);
    Last.Title = "c";
    Last.Number = 3;
    File.WriteObject(&First);
    // Writes two records in a row: the folder's own, which registers TTestFolder as index 1, and
    // inside it the child note, which uses index 0 because First has already registered TTestNote.
    File.WriteObject(&Folder);
    File.WriteObject(&Last);
  }

  // The 74 bytes between header and register list: three notes of 21 bytes and 11 bytes of folder
  // before its child. Those 11 are index 1, data version 21900 (0x558C), a string marker word, the
  // length 1 as four bytes, and the letter f.
  static std::string SmallFileRecords() {
    return NoteRecord(0, 'a', 1) + B({1, 0, 0x8C, 0x55, 0x70, 0x2B, 1, 0, 0, 0, 'f'}) +
           NoteRecord(0, 'b', 2) + NoteRecord(0, 'c', 3);
  }
  // The list for the two classes in order of registration, which is the order of their indexes.
  // Each name is preceded by its length (9 and 11) and followed by FF FF, since a class entry
  // carries no object.
  static std::string RegisterList() {
    return B({0x69, 0x2B, 2, 0, 9}) + "TTestNote" + B({0xFF, 0xFF, 11}) + "TTestFolder" +
           B({0xFF, 0xFF, 0x6A, 0x2B});
  }

  TTempDir Dir;
};

// Fixes the layout that the other tests build on, then reads the file back through a new object.
TEST_F(ObjectFile, ASmallFileHasItsByteLayoutAndReadsBackInOrder) {
  WriteSmallFile();
  const std::string Records = SmallFileRecords();
  // Guards the constant 82 used below and in other tests: 8 header bytes plus these 74 put the
  // register list at offset 82.
  ASSERT_EQ(Records.size(), 74u);
  PlatformTesting::SaveFuzzSeed("object_file", "small_file", ReadFileBytes(Dir.File("notes.kvo")));
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")),
            B({0x34, 0x7D, 0x26, 0x01}) + Int32Bytes(82) + Records + RegisterList());

  TKVObjectFile File(Name(), fmObjFileRead);
  EXPECT_TRUE(File.Opened());
  EXPECT_TRUE(File.CanRead());
  EXPECT_FALSE(File.CanWrite());
  EXPECT_EQ(File.FileName().ToStdString(), Dir.File("notes.kvo"));
  EXPECT_EQ(File.CurrentDbVersion(), 21900);
  EXPECT_GT(File.ObtainFileDate(), 40000.0);
  auto First = File.ReadObject(nullptr, nullptr);
  // The child is read as part of the folder, so three calls return the three objects that were
  // written at the top level.
  auto Folder = File.ReadObject(nullptr, nullptr);
  auto Last = File.ReadObject(nullptr, nullptr);
  ASSERT_EQ(First->ClassName(), "TTestNote");
  ASSERT_EQ(Folder->ClassName(), "TTestFolder");
  EXPECT_EQ(static_cast<TTestNote&>(*First).Title, AnsiString("a"));
  const auto& ReadFolder = static_cast<TTestFolder&>(*Folder);
  EXPECT_EQ(ReadFolder.Name, AnsiString("f"));
  ASSERT_NE(ReadFolder.Note, nullptr);
  EXPECT_EQ(ReadFolder.Note->Title, AnsiString("b"));
  // The child's owner is the new folder that holds it, not the nullptr passed to ReadObject.
  EXPECT_EQ(ReadFolder.Note->Owner(), Folder.get());
  EXPECT_EQ(static_cast<TTestNote&>(*Last).Number, 3);
  // The file remembers the object it returned last.
  EXPECT_EQ(File.ReadObjectCurInObj(), Last.get());
}

// The fourth note starts at 82, where the old register list stood, and the list follows at 82 + 21
// = 103. TTestNote keeps index 0 because the old list was loaded on opening.
TEST_F(ObjectFile, UpdatingWritesOverTheOldListAndTheListAgainAfterTheNewRecord) {
  WriteSmallFile();
  {
    TKVObjectFile File(Name(), fmObjFileUpdate);
    EXPECT_TRUE(File.CanRead());
    TTestNote Fourth(nullptr, nullptr);
    Fourth.Title = "d";
    Fourth.Number = 4;
    File.WriteObject(&Fourth);
  }
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")), B({0x34, 0x7D, 0x26, 0x01}) + Int32Bytes(103) +
                                                      SmallFileRecords() + NoteRecord(0, 'd', 4) +
                                                      RegisterList());
}

TEST_F(ObjectFile, AWriterThatSoughtBackDoesNotLoseRecordsToTheList) {
  {
    TOpenFile File(Name(), fmObjFileCreate);
    TTestNote Note(nullptr, nullptr);
    Note.Title = "a";
    Note.Number = 1;
    File.WriteObject(&Note);
    File.WriteObject(&Note);
    // Puts the position on the first record. If closing wrote the list at the current position it
    // would run over both notes; it is expected at 8 + 21 + 21 = 50, after the last record.
    File.Stream().SetPosition(8);
  }
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")),
            B({0x34, 0x7D, 0x26, 0x01}) + Int32Bytes(50) + NoteRecord(0, 'a', 1) +
                NoteRecord(0, 'a', 1) + B({0x69, 0x2B, 1, 0, 9}) + "TTestNote" +
                B({0xFF, 0xFF, 0x6A, 0x2B}));

  // Reading in update mode and closing leaves the file as it was.
  const std::string Before = ReadFileBytes(Dir.File("notes.kvo"));
  {
    TOpenFile File(Name(), fmObjFileUpdate);
    // An update open has to be moved back to the first record before it can read from the start.
    // Closing from the middle of the file must still not cut off what follows.
    File.Stream().SetPosition(8);
    EXPECT_NE(File.ReadObject(nullptr, nullptr), nullptr);
  }
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")), Before);
}

// With offset 0 there is no register list to load, so the file opens with an empty one and the
// lookup of index 0 fails. That failure also closes the file.
TEST_F(ObjectFile, AFileNeverClosedKeepsOffsetZeroAndItsRecordsRead) {
  WriteFileBytes(Dir.File("notes.kvo"),
                 B({0x34, 0x7D, 0x26, 0x01, 0, 0, 0, 0}) + NoteRecord(0, 'a', 1));
  // Without a register list the file cannot name the class of index 0.
  TKVObjectFile File(Name(), fmObjFileRead);
  EXPECT_EQ(MessageOf([&] { File.ReadObject(nullptr, nullptr); }),
            "Unregistered Object on Stream Ref No=0  ");
  EXPECT_FALSE(File.Opened());
  EXPECT_EQ(File.ReadObject(nullptr, nullptr), nullptr);  // marked closed: nothing more
}

// Each refusal is tried through the constructor. The text is the reason followed by the path, and
// all but the name check put the words for a failed open in front.
TEST_F(ObjectFile, OpenFailuresNameTheirReasonAndTheFile) {
  const std::string Full = Dir.File("notes.kvo");
  WriteFileBytes(Dir.File("odd.kvo"), Int32Bytes(0x12345678) + Int32Bytes(0));
  WriteFileBytes(Dir.File("short.kvo"), B({0x34, 0x7D}));
  // A valid magic whose offset, 4000, lies far behind the end of an eight-byte file.
  WriteFileBytes(Dir.File("far.kvo"), B({0x34, 0x7D, 0x26, 0x01}) + Int32Bytes(4000));
  struct TCase {
    UnicodeString FileName;
    std::uint16_t Mode;
    std::string Message;
  };
  const TCase Cases[] = {
      {u"x", fmObjFileCreate, "Db File Name must be more than one character::<x>"},
      {Name(), 3, "File Open Failed::Unknown Open Mode::" + Full},
      {Name(), fmDbOpen, "File Open Failed::Illegal use of fmDbOpen Mode::" + Full},
      {Name("odd.kvo"), fmObjFileRead,
       "File Open Failed::File is Not of Acceptable Type::" + Dir.File("odd.kvo")},
      {Name("short.kvo"), fmObjFileRead,
       "File Open Failed::File is Not of Acceptable Type::" + Dir.File("short.kvo")},
      {Name("far.kvo"), fmObjFileUpdate,
       "File Open Failed::Register List Offset Out Of Range 4000::" + Dir.File("far.kvo")},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(MessageOf([&] { TKVObjectFile File(Case.FileName, Case.Mode); }), Case.Message);
  }
  // Mode 0 never creates: the platform's own message, inside the file-open text.
  const std::string Missing = MessageOf([&] { TKVObjectFile File(Name(), fmObjFileRead); });
  // A match at position 0 makes this a test of the beginning only, because the platform's own
  // words in the middle vary. The next check takes the last characters, two colons and the path,
  // for the end.
  EXPECT_EQ(Missing.rfind("File Open Failed::Cannot open file \"" + Full + "\".", 0), 0u)
      << Missing;
  EXPECT_EQ(Missing.substr(Missing.size() - Full.size() - 2), "::" + Full);
  EXPECT_FALSE(Platform::FileExists(Name()));
  // A refused file is left exactly as it was.
  EXPECT_EQ(ReadFileBytes(Dir.File("far.kvo")), B({0x34, 0x7D, 0x26, 0x01}) + Int32Bytes(4000));
}

// The magic rule and the permission for fmDbOpen both come from TSharedFile's overrides, and they
// work only because it opens the file from its own constructor body.
TEST_F(ObjectFile, ADerivedFileClassOpensWithItsOwnOperations) {
  WriteFileBytes(Dir.File("secret.kvo"),
                 Int32Bytes(MagicNumber ^ EncryptMagicNumberWith) + Int32Bytes(0));
  TSharedFile Secret(Name("secret.kvo"), fmDbOpen);
  EXPECT_TRUE(Secret.Encrypted);
  EXPECT_TRUE(Secret.CanRead());
  EXPECT_TRUE(Secret.CanWrite());
  // fmDbOpen shares the file with other opens.
  TSharedFile Again(Name("secret.kvo"), fmDbOpen);
  EXPECT_TRUE(Again.Opened());
  // A plain read open also gets in while two shared opens are alive.
  TSharedFile Reader(Name("secret.kvo"), fmObjFileRead);
  EXPECT_TRUE(Reader.Opened());
  // The base class knows no encrypted magic.
  EXPECT_THROW(TKVObjectFile(Name("secret.kvo"), fmObjFileRead), EInvalidPersistentFileAction);
}

TEST_F(ObjectFile, ADerivedFileClassRegistersAndReloadsThroughItsOwnOperations) {
  {
    // The folder's child reaches the file through the resolver the file gave the folder.
    TRegisterElsewhereFile File(Name(), fmObjFileCreate);
    TTestFolder Folder(nullptr, nullptr);
    Folder.Note = std::make_unique<TTestNote>(nullptr, &Folder);
    File.WriteObject(&Folder);
    // One registration for the folder and one for the child. A count of 1 would mean that nested
    // objects go past the override.
    EXPECT_EQ(File.Registrations, 2);
  }
  // A file never closed: its own list is empty, and index 0 and 1 are found only once the
  // shared register has been read again.
  WriteFileBytes(Dir.File("shared.kvo"), B({0x34, 0x7D, 0x26, 0x01, 0, 0, 0, 0}) +
                                             NoteRecord(1, 'a', 1) + NoteRecord(2, 'b', 2));
  // The list is still empty after opening, and Shared is filled only afterwards, so the first
  // lookup has to go through ReLoadRegisterList.
  TRegisterElsewhereFile File(Name("shared.kvo"), fmObjFileRead);
  File.Shared = {u"TTestFolder", u"TTestNote"};
  // Index 1 is not in the empty list; after the reload it names Shared[1], which is TTestNote.
  auto Note = File.ReadObject(nullptr, nullptr);
  ASSERT_NE(Note, nullptr);
  EXPECT_EQ(static_cast<TTestNote&>(*Note).Title, AnsiString("a"));
  EXPECT_EQ(File.Reloads, 1);
  // Index 2 is beyond the two shared names. The file reloads once more, still finds nothing, and
  // only then raises, which makes two reloads in all.
  EXPECT_EQ(MessageOf([&] { File.ReadObject(nullptr, nullptr); }),
            "Unregistered Object on Stream Ref No=2  ");
  EXPECT_EQ(File.Reloads, 2);
}

// Update mode on a missing file makes an empty one: the list starts right after the header, at
// offset 8, with a count of 0.
TEST_F(ObjectFile, OlderMagicOpensAndUpdateCreatesAMissingFile) {
  WriteFileBytes(Dir.File("old.kvo"), Int32Bytes(PrevMagicNumber) + Int32Bytes(0));
  EXPECT_TRUE(TKVObjectFile(Name("old.kvo"), fmObjFileRead).Opened());
  { TKVObjectFile Created(Name(), fmObjFileUpdate); }
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")),
            B({0x34, 0x7D, 0x26, 0x01, 8, 0, 0, 0, 0x69, 0x2B, 0, 0, 0x6A, 0x2B}));
}

// The results by file: 1 for a closed file, 2 for one with offset 0 or with the encrypted magic, 0
// for the older magic, -1 for other content and -2 for a missing file. The older magic decides by
// itself, since old.kvo has offset 0 like open.kvo.
TEST_F(ObjectFile, ObjectFileFormatTellsFilesApart) {
  WriteSmallFile();
  WriteFileBytes(Dir.File("open.kvo"), Int32Bytes(MagicNumber) + Int32Bytes(0));
  WriteFileBytes(Dir.File("old.kvo"), Int32Bytes(PrevMagicNumber) + Int32Bytes(0));
  WriteFileBytes(Dir.File("secret.kvo"),
                 Int32Bytes(MagicNumber ^ EncryptMagicNumberWith) + Int32Bytes(0));
  WriteFileBytes(Dir.File("text.txt"), "hello world");
  const std::pair<const char*, int> Cases[] = {{"notes.kvo", 1}, {"open.kvo", 2},
                                               {"old.kvo", 0},   {"secret.kvo", 2},
                                               {"text.txt", -1}, {"none.kvo", -2}};
  for (const auto& [File, Expected] : Cases) {
    EXPECT_EQ(TKVObjectFile::ObjectFileFormat(AnsiString(Dir.File(File).c_str())), Expected)
        << File;
  }
}

TEST_F(ObjectFile, NilObjectsAreTwoBytesAndReadBackAsNil) {
  {
    TKVObjectFile File(Name(), fmObjFileCreate);
    File.WriteObject(nullptr);
    EXPECT_EQ(File.ReadObject(nullptr, nullptr), nullptr);  // write only: nothing read
    // The 8 header bytes and the two of the nil record. The refused read before it moved nothing
    // and did not close the file.
    EXPECT_EQ(File.Size(), 10);
  }
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")).substr(8, 2), B({0xFF, 0xFF}));
  TKVObjectFile File(Name(), fmObjFileRead);
  EXPECT_EQ(File.ReadObject(nullptr, nullptr), nullptr);
  EXPECT_TRUE(File.Opened());
}

// The first record is 17 bytes, four fewer than a current note because the number is absent, so
// the list stands at 8 + 17 + 21 = 46. If the loader went by the current version instead of the
// stored one, it would take the start of the second record for the number.
TEST_F(ObjectFile, AnObjectStoredWithAnOlderDataVersionLoads) {
  // Version 18000 stored no number; version 21000 and later do.
  WriteFileBytes(Dir.File("notes.kvo"),
                 B({0x34, 0x7D, 0x26, 0x01, 46, 0, 0, 0}) +
                     B({0, 0, 0x50, 0x46, 0x70, 0x2B, 1, 0, 0, 0, 'o', 0x71, 0x2B, 0, 0, 0, 0}) +
                     NoteRecord(0, 'n', 5) + B({0x69, 0x2B, 1, 0, 9}) + "TTestNote" +
                     B({0xFF, 0xFF, 0x6A, 0x2B}));
  TKVObjectFile File(Name(), fmObjFileRead);
  auto Old = File.ReadObject(nullptr, nullptr);
  auto New = File.ReadObject(nullptr, nullptr);
  // The version is kept per object: 0x4650 is 18000, while the next record from the same file has
  // 21900. The number that was not stored stays at -1.
  EXPECT_EQ(Old->Version(), 18000);
  EXPECT_EQ(static_cast<TTestNote&>(*Old).Title, AnsiString("o"));
  EXPECT_EQ(static_cast<TTestNote&>(*Old).Number, -1);
  EXPECT_EQ(New->Version(), 21900);
  EXPECT_EQ(static_cast<TTestNote&>(*New).Number, 5);
}

TEST_F(ObjectFile, TruncatedFilesRaiseInsteadOfReadingOn) {
  WriteSmallFile();
  const std::string Whole = ReadFileBytes(Dir.File("notes.kvo"));
  // Cut inside the register list: the file does not open.
  WriteFileBytes(Dir.File("cut.kvo"), Whole.substr(0, Whole.size() - 3));
  EXPECT_EQ(MessageOf([&] { TKVObjectFile File(Name("cut.kvo"), fmObjFileRead); }),
            "File Open Failed::Truncated Record on File::" + Dir.File("cut.kvo"));
  // Cut inside the child of the second record, in a file never closed (its register given
  // by hand): the first record reads, the second raises.
  WriteFileBytes(Dir.File("cut.kvo"),
                 B({0x34, 0x7D, 0x26, 0x01, 0, 0, 0, 0}) + Whole.substr(8, 40));
  TOpenFile File(Name("cut.kvo"), fmObjFileRead);
  EXPECT_EQ(File.Register().Count(), 0);
  // The order matters: the position in the register is the index, and the records use 0 for notes
  // and 1 for folders.
  File.Register().Add(u"TTestNote");
  File.Register().Add(u"TTestFolder");
  EXPECT_NE(File.ReadObject(nullptr, nullptr), nullptr);
  EXPECT_EQ(MessageOf([&] { File.ReadObject(nullptr, nullptr); }), "Truncated Record on File");
  EXPECT_EQ(TKVPersistFileObject::TotalCreatedObjects(), 0);  // the half-read objects are gone
}

TEST_F(ObjectFile, ClassesTheFileOrTheProcessCannotNameAreRefused) {
  // Two words stand in for records, so the list is at 8 + 4 = 12. The first read takes the word 0,
  // finds the name TGhost, and raises because the process has no such class. The file stays open,
  // so the second read takes the word 5, for which the list has no name.
  WriteFileBytes(Dir.File("ghost.kvo"), B({0x34, 0x7D, 0x26, 0x01, 12, 0, 0, 0}) + B({0, 0, 5, 0}) +
                                            B({0x69, 0x2B, 1, 0, 6}) + "TGhost" +
                                            B({0xFF, 0xFF, 0x6A, 0x2B}));
  TKVObjectFile File(Name("ghost.kvo"), fmObjFileRead);
  EXPECT_EQ(MessageOf([&] { File.ReadObject(nullptr, nullptr); }),
            "Object Type TGhost is Not Registered");
  EXPECT_EQ(MessageOf([&] { File.ReadObject(nullptr, nullptr); }),
            "Unregistered Object on Stream Ref No=5  ");

  TKVObjectFile Out(Name(), fmObjFileCreate);
  TStray Stray(nullptr, nullptr);
  EXPECT_EQ(MessageOf([&] { Out.WriteObject(&Stray); }), "Object Type TStray is Not Registered");
  // -1 is the answer for things that cannot have a register entry: nil, and an object that is not
  // of a persistent class, such as the file itself.
  EXPECT_EQ(Out.RegisterObject(nullptr), -1);
  EXPECT_EQ(Out.RegisterObject(&Out), -1);
}

// The word after the name is 0 instead of 0xFFFF, so it announces an object. Class entries must
// have none, and the message gives the entry's position, 0.
TEST_F(ObjectFile, ARegisterListEntryHoldingAnObjectIsRefused) {
  WriteFileBytes(Dir.File("bad.kvo"), B({0x34, 0x7D, 0x26, 0x01, 8, 0, 0, 0}) +
                                          B({0x69, 0x2B, 1, 0, 9}) + "TTestNote" +
                                          B({0, 0, 0x8C, 0x55, 0x6A, 0x2B}));
  EXPECT_EQ(MessageOf([&] { TKVObjectFile File(Name("bad.kvo"), fmObjFileRead); }),
            "File Open Failed::Invalid Register List Entry 0::" + Dir.File("bad.kvo"));
}

TEST_F(ObjectFile, ReadingAListIntoAFilledListIsRefused) {
  WriteSmallFile();
  TOpenFile File(Name(), fmObjFileRead);
  // Offset 82 is the start of the register list in the small file, which serves here as an
  // ordinary string list.
  File.Stream().SetPosition(82);
  Tallyrack::TKVStringPtrList List;
  List.Add(u"x");
  EXPECT_EQ(MessageOf([&] { File.ReadObjFlStringList(&List, nullptr); }),
            "Read List With Existing Data 1");
  List.Clear();
  // Reads without seeking again: the refused call left the position at the start of the list.
  File.ReadObjFlStringList(&List, nullptr);
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Get(1), u"TTestFolder");
  EXPECT_TRUE(List.GetItemPointer(1).IsNil());
}

TEST_F(ObjectFile, CloseReportsAListThatCannotBeWritten) {
  TOpenFile File(Name(), fmObjFileCreate);
  // The name length is stored in one byte, so 255 is the longest name that fits and 256 is the
  // first to fail.
  File.Register().Add(UnicodeString(256, u'N'));
  EXPECT_EQ(MessageOf([&] { File.Close(); }), "OverLength AnsiString on File");
  // The file counts as closed even though closing raised, which is why the next call does nothing.
  EXPECT_FALSE(File.Opened());
  File.Close();  // closed already: nothing
  // Nothing of the list was written, and the header still says the file was never closed.
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")), B({0x34, 0x7D, 0x26, 0x01}) + Int32Bytes(0));

  // The destructor cannot raise: it reports through the debug output and goes on.
  auto Other = std::make_unique<TOpenFile>(Name("other.kvo"), fmObjFileCreate);
  Other->Register().Add(UnicodeString(300, u'N'));
  // The destructor closes the file and meets the same error. An exception leaving a destructor
  // would normally end the process.
  EXPECT_NO_THROW(Other.reset());
}

// An object's own WriteStrmObject and ReadStrmObject accept a file where they otherwise take a
// stream. The bytes must be those of the file's own records: 21 for the note and 2 for nil, 23
// together.
TEST_F(ObjectFile, StreamObjectOperationsHandAFileDestinationToTheFile) {
  TTestFolder Parent(nullptr, nullptr);
  TTestNote Child(nullptr, nullptr);
  Child.Title = "a";
  Child.Number = 1;
  {
    TKVObjectFile File(Name(), fmObjFileCreate);
    Parent.WriteStrmObject(&File, &Child);
    Parent.WriteStrmObject(&File, nullptr);
  }
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")).substr(8, 23),
            NoteRecord(0, 'a', 1) + B({0xFF, 0xFF}));
  TKVObjectFile File(Name(), fmObjFileRead);
  Platform::TMemoryStream OwnerList;
  auto Read = Parent.ReadStrmObject(&File, &OwnerList);
  ASSERT_NE(Read, nullptr);
  // Parent remembers the object it read last, and it becomes the owner, while the owner list is
  // the one passed in.
  EXPECT_EQ(Parent.ReadStrmNewObject(), Read.get());
  EXPECT_EQ(Read->Owner(), &Parent);
  EXPECT_EQ(Read->OwnerList(), &OwnerList);
  EXPECT_EQ(Parent.ReadStrmObject(&File, nullptr), nullptr);
}

TEST_F(ObjectFile, ARecordWhoseStoreFailsLeavesNothingInTheFile) {
  // The class has to be known to the process, or WriteObject would refuse it by name before Store
  // is ever called.
  RegPersistentClasses({&THalfStored::StaticClass()});
  {
    TKVObjectFile File(Name(), fmObjFileCreate);
    TTestNote Note(nullptr, nullptr);
    Note.Title = "a";
    Note.Number = 1;
    File.WriteObject(&Note);
    THalfStored Half(nullptr, nullptr);
    EXPECT_EQ(MessageOf([&] { File.WriteObject(&Half); }), "Store failed");
    // 8 + 21: the size after the first note, with none of the bytes that THalfStored had already
    // stored. The next note follows directly, which puts the list at 50.
    EXPECT_EQ(File.Size(), 29);
    Note.Title = "b";
    Note.Number = 2;
    File.WriteObject(&Note);
  }
  // The failed object's class keeps the register entry it was given; no record uses it.
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")),
            B({0x34, 0x7D, 0x26, 0x01}) + Int32Bytes(50) + NoteRecord(0, 'a', 1) +
                NoteRecord(0, 'b', 2) + B({0x69, 0x2B, 2, 0, 9}) + "TTestNote" +
                B({0xFF, 0xFF, 11}) + "THalfStored" + B({0xFF, 0xFF, 0x6A, 0x2B}));
}

TEST_F(ObjectFile, ResolversOfAClosedFileRefuseInsteadOfReachingIt) {
  TTestFolder Folder(nullptr, nullptr);
  // The child is needed: storing it inside the folder is what asks the resolver for a register
  // index.
  Folder.Note = std::make_unique<TTestNote>(nullptr, &Folder);
  { TKVObjectFile(Name(), fmObjFileCreate).WriteObject(&Folder); }
  Platform::TMemoryStream S;
  EXPECT_EQ(MessageOf([&] { Folder.Store(S); }), "No Db Object File Reference");
}

TEST_F(ObjectFile, BackupModesKeepTheOldFileBesideTheNewOne) {
  WriteSmallFile();
  const std::string Original = ReadFileBytes(Dir.File("notes.kvo"));
  {
    TKVObjectFile File(Name(), fmObjFileBackupAndUpdate);
    EXPECT_TRUE(File.CanRead());
    TTestNote Note(nullptr, nullptr);
    File.WriteObject(&Note);
  }
  EXPECT_EQ(ReadFileBytes(Dir.File("notes_.BkUp")), Original);
  // Compares only the 74 record bytes, because the header's offset and the register list have
  // moved behind the new record.
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")).substr(8, 74), Original.substr(8, 74));

  { TKVObjectFile File(Name(), fmObjFileBackupAndCreate); }
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")),
            B({0x34, 0x7D, 0x26, 0x01, 8, 0, 0, 0, 0x69, 0x2B, 0, 0, 0x6A, 0x2B}));
  // The backup now holds the updated file, which begins with the same 74 record bytes as the
  // original.
  EXPECT_EQ(ReadFileBytes(Dir.File("notes_.BkUp")).substr(8, 74), Original.substr(8, 74));
}

// Writer stays open throughout, so both the second open and the format check meet a file that
// exists but is locked.
TEST_F(ObjectFile, AnExclusiveOpenKeepsOthersOut) {
  TKVObjectFile Writer(Name(), fmObjFileCreate);
  const std::string Message = MessageOf([&] { TKVObjectFile Reader(Name(), fmObjFileRead); });
  EXPECT_EQ(Message.rfind("File Open Failed::Cannot open file", 0), 0u) << Message;
  // A file that cannot be opened is told apart as one that is missing.
  EXPECT_EQ(TKVObjectFile::ObjectFileFormat(AnsiString(Dir.File("notes.kvo").c_str())), -2);
}

TEST_F(ObjectFile, LongStringsSurviveTheFile) {
  std::string Long(250000, 'q');
  // A zero byte in the middle shows that the stored length counts, not a terminator. For the same
  // reason the title is built from a string_view, which carries its length.
  Long[123456] = '\0';
  {
    TKVObjectFile File(Name(), fmObjFileCreate);
    TTestNote Note(nullptr, nullptr);
    Note.Title = AnsiString(std::string_view(Long));
    // The last character does not fit in one byte, while the 120000 before it would, so the text
    // comes back whole only if its width is not judged from the beginning.
    Note.Text = UnicodeString(120000, u'\u00FF') + u"\u0100";
    File.WriteObject(&Note);
  }
  TKVObjectFile File(Name(), fmObjFileRead);
  auto Note = File.ReadObject(nullptr, nullptr);
  EXPECT_EQ(static_cast<TTestNote&>(*Note).Title.ToStdString(), Long);
  EXPECT_EQ(static_cast<TTestNote&>(*Note).Text, UnicodeString(120000, u'\u00FF') + u"\u0100");
}

// Both dates have to make sense before anything is deleted: a limit in the future stops the purge,
// and so does one matching file dated in the future.
TEST_F(ObjectFile, PurgeDeletesOnlyFilesOlderThanTheDate) {
  const std::int64_t Present = Platform::DateTimeToFileDate(Platform::Now());
  WriteFileBytes(Dir.File("old.log"), "o");
  WriteFileBytes(Dir.File("new.log"), "n");
  WriteFileBytes(Dir.File("old.txt"), "t");
  // Ten days back, well beyond the one-day limit used below; new.log keeps the present date.
  Platform::FileSetDate(Platform::Utf8ToUnicode(Dir.File("old.log")), Present - 86400 * 10);
  Platform::FileSetDate(Platform::Utf8ToUnicode(Dir.File("old.txt")), Present - 86400 * 10);
  const AnsiString Mask((Dir.File("*.log")).c_str());

  PurgeFilesOlderThan(Mask, Platform::Now() + 1);  // a date in the future: nothing
  EXPECT_TRUE(Platform::FileExists(Platform::Utf8ToUnicode(Dir.File("old.log"))));

  WriteFileBytes(Dir.File("ahead.log"), "a");
  // One hour ahead is enough to hold back old.log, although that file is itself past the limit.
  Platform::FileSetDate(Platform::Utf8ToUnicode(Dir.File("ahead.log")), Present + 3600);
  PurgeFilesOlderThan(Mask, Platform::Now() - 1);  // a file from the future: nothing
  EXPECT_TRUE(Platform::FileExists(Platform::Utf8ToUnicode(Dir.File("old.log"))));

  Platform::DeleteFile(Platform::Utf8ToUnicode(Dir.File("ahead.log")));
  PurgeFilesOlderThan(Mask, Platform::Now() - 1);
  EXPECT_FALSE(Platform::FileExists(Platform::Utf8ToUnicode(Dir.File("old.log"))));
  EXPECT_TRUE(Platform::FileExists(Platform::Utf8ToUnicode(Dir.File("new.log"))));
  // As old as the deleted file, but outside the mask.
  EXPECT_TRUE(Platform::FileExists(Platform::Utf8ToUnicode(Dir.File("old.txt"))));
}

TEST(ObjectFileVersion, CannotBeMadeBeforeTheDataVersionIsSet) {
  // The data version belongs to the whole process. Once another test has set it, the state needed
  // here cannot be had again.
  if (CurrentVersion() != 0) GTEST_SKIP() << "needs a process of its own";
  TTempDir Dir;
  try {
    TKVObjectFile File(Platform::Utf8ToUnicode(Dir.File("a.kvo")), fmObjFileCreate);
    FAIL() << "opened";
  } catch (const EInvalidPersistentFileAction& E) {
    EXPECT_EQ(E.Message(), "SetCurrentVersion must be called before using TKVObjectFile");
  }
  // The refusal comes before the file is created, so nothing is left on disk.
  EXPECT_FALSE(Platform::FileExists(Platform::Utf8ToUnicode(Dir.File("a.kvo"))));
}

TEST_F(ObjectFile, ClassNamesWithHighBytesResolveAndSurviveAnUpdate) {
  // A class stored as "TNot\xE9" is read today as TTestNote through the refactor list.
  RegisterClassNameRefactor(AnsiString(std::string_view("TNot\xE9")), TTestNote::ClassRef());
  // One note puts the list at 8 + 21 = 29. The name is five bytes long, and the byte E9 becomes
  // the single character U+00E9 in the register.
  const std::string Stored = B({0x34, 0x7D, 0x26, 0x01}) + Int32Bytes(29) + NoteRecord(0, 'a', 1) +
                             B({0x69, 0x2B, 1, 0, 5}) + "TNot\xE9" + B({0xFF, 0xFF, 0x6A, 0x2B});
  WriteFileBytes(Dir.File("notes.kvo"), Stored);
  PlatformTesting::SaveFuzzSeed("object_file", "high_byte_name", Stored);
  {
    TOpenFile File(Name(), fmObjFileRead);
    EXPECT_EQ(File.Register().Get(0), u"TNot\u00E9");
    auto Note = File.ReadObject(nullptr, nullptr);
    ASSERT_NE(Note, nullptr);
    EXPECT_EQ(static_cast<TTestNote&>(*Note).Title, AnsiString("a"));
  }
  // Opening for update and closing writes the same list back, the byte E9 included.
  { TKVObjectFile File(Name(), fmObjFileUpdate); }
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")), Stored);
}

TEST_F(ObjectFile, UpdatingAFileNeverClosedAppendsAfterItsRecords) {
  const std::string Unclosed =
      B({0x34, 0x7D, 0x26, 0x01, 0, 0, 0, 0}) + NoteRecord(0, 'a', 1) + NoteRecord(0, 'b', 2);
  WriteFileBytes(Dir.File("notes.kvo"), Unclosed);
  {
    // The register is empty after this open, so writing the third note gives TTestNote index 0.
    // The two old records already use 0 for their class, and the new list therefore names them
    // correctly. The list lands at 8 + 3 x 21 = 71.
    TKVObjectFile File(Name(), fmObjFileUpdate);
    TTestNote Third(nullptr, nullptr);
    Third.Title = "c";
    Third.Number = 3;
    File.WriteObject(&Third);
  }
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")), B({0x34, 0x7D, 0x26, 0x01}) + Int32Bytes(71) +
                                                      Unclosed.substr(8) + NoteRecord(0, 'c', 3) +
                                                      B({0x69, 0x2B, 1, 0, 9}) + "TTestNote" +
                                                      B({0xFF, 0xFF, 0x6A, 0x2B}));
  TKVObjectFile File(Name(), fmObjFileRead);
  for (const char Title : {'a', 'b', 'c'}) {
    auto Note = File.ReadObject(nullptr, nullptr);
    ASSERT_NE(Note, nullptr);
    EXPECT_EQ(static_cast<TTestNote&>(*Note).Title, AnsiString(std::string_view(&Title, 1)));
  }
}

// Returns a fixed register index, as a file class whose register lives elsewhere might.
class TFixedIndexFile : public TKVObjectFile {
 public:
  TFixedIndexFile(const UnicodeString& FName, std::int32_t AIndex)
      : TKVObjectFile(TDeferOpen{}), Index(AIndex) {
    Open(FName, fmObjFileCreate);
  }
  // Skips the base altogether: no name enters the register, and WriteObject gets whatever index
  // the test chose.
  std::int32_t RegisterObject(Platform::TObject* /*Obj*/) override { return Index; }
  std::int32_t Index;
};

TEST_F(ObjectFile, NoClassIsGivenTheNilRecordsIndex) {
  // A register list already holding 65535 classes (indexes 0 to 0xFFFE).
  std::string List = B({0x69, 0x2B, 0xFF, 0xFF});
  for (int I = 0; I < 0xFFFF; ++I) {
    const std::string Name = "C" + std::to_string(I);
    // The longest name is C65534, six characters, so its length fits in the one byte before it.
    List += static_cast<char>(Name.size()) + Name + B({0xFF, 0xFF});
  }
  const std::string Full = B({0x34, 0x7D, 0x26, 0x01, 8, 0, 0, 0}) + List + B({0x6A, 0x2B});
  WriteFileBytes(Dir.File("notes.kvo"), Full);
  {
    TOpenFile File(Name(), fmObjFileUpdate);
    TTestNote Note(nullptr, nullptr);
    // The next free index would be 0xFFFF, the word that marks a nil record, so an object stored
    // with it would be read back as nil.
    EXPECT_EQ(MessageOf([&] { File.WriteObject(&Note); }), "Too Many Classes in Register List");
    EXPECT_EQ(File.Register().Count(), 0xFFFF);
    File.Close();
  }
  // Nothing was written: the file is as it was and opens again.
  EXPECT_EQ(ReadFileBytes(Dir.File("notes.kvo")), Full);
  EXPECT_TRUE(TKVObjectFile(Name(), fmObjFileRead).Opened());

  // An index from a file class of its own is checked too, before the record is begun.
  for (const std::int32_t Index : {0xFFFF, 0x10000, -1}) {
    TFixedIndexFile File(Name("fixed.kvo"), Index);
    TTestNote Note(nullptr, nullptr);
    EXPECT_EQ(MessageOf([&] { File.WriteObject(&Note); }),
              "Invalid Register Index " + std::to_string(Index));
    // Still only the header, so no part of a record was written before the check.
    EXPECT_EQ(File.Size(), 8);
  }
}

TEST_F(ObjectFile, EveryListAndArrayRecordRoundTripsThroughAFile) {
  RegPersistentClasses({&KeepsakeTesting::TTestShelf::StaticClass()});
  {
    KeepsakeTesting::TTestShelf Shelf(nullptr, nullptr);
    auto Child = std::make_unique<TTestNote>(nullptr, &Shelf);
    Child->Title = "child";
    // The list takes a raw pointer, so release ends the unique_ptr's hold on the note.
    Shelf.Items.Add(Child.release());
    auto Named = std::make_unique<TTestNote>(nullptr, &Shelf);
    Named->Number = 7;
    Shelf.Named.AddObject(u"z", Named.release());
    // Added after z and without an object. The list comes back in sorted order, so a is entry 0
    // and the note with number 7 is entry 1.
    Shelf.Named.AddObject(u"a", nullptr);
    Shelf.Counted.AddObject(u"n", Tallyrack::TKVItemValue::FromInteger(42));
    Shelf.Texts = {u"x", u"\u0100"};
    // Rows of different lengths, and an empty string in the last cell, test that row and string
    // lengths are stored separately.
    Shelf.Grid = {{AnsiString("r1")}, {AnsiString("r2"), AnsiString("")}};
    Shelf.Numbers = {1, -2};
    Shelf.Dates = {45000.5};
    Shelf.Flags = {true, false};
    TKVObjectFile File(Name(), fmObjFileCreate);
    File.WriteObject(&Shelf);
  }
  PlatformTesting::SaveFuzzSeed("object_file", "shelf", ReadFileBytes(Dir.File("notes.kvo")));
  TKVObjectFile File(Name(), fmObjFileRead);
  auto Object = File.ReadObject(nullptr, nullptr);
  ASSERT_NE(Object, nullptr);
  const auto& Shelf = static_cast<KeepsakeTesting::TTestShelf&>(*Object);
  ASSERT_EQ(Shelf.Items.Count(), 1);
  EXPECT_EQ(static_cast<TTestNote*>(Shelf.Items.Get(0))->Title, AnsiString("child"));
  ASSERT_EQ(Shelf.Named.Count(), 2);
  EXPECT_EQ(Shelf.Named.Get(0), u"a");
  EXPECT_EQ(static_cast<TTestNote*>(Shelf.Named.Objects(1))->Number, 7);
  EXPECT_EQ(Shelf.Counted.GetItemPointer(0).AsInteger(), 42);
  EXPECT_EQ(Shelf.Texts, (TStrmArrayOfUniStrings{u"x", u"\u0100"}));
  EXPECT_EQ(Shelf.Grid.size(), 2u);
  EXPECT_EQ(Shelf.Numbers, (TStrmArrayOfIntegers{1, -2}));
  EXPECT_EQ(Shelf.Dates, (TStrmArrayOfDateTime{45000.5}));
  EXPECT_EQ(Shelf.Flags, (TStrmArrayOfBoolean{true, false}));
}

}  // namespace
}  // namespace Keepsake
