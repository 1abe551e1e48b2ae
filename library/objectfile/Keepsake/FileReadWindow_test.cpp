#include "Keepsake/FileReadWindow.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/KeepsakeTestSupport.h"
#include "Keepsake/TKVObjectFile.h"
#include "Platform/PositionedIO.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/TempDir.h"

namespace Keepsake {
namespace {

using Bytewell::AnsiString;
using KeepsakeTesting::TTestNote;
using Platform::UnicodeString;
using PlatformTesting::TTempDir;

// A database file class: other processes write it while it is open.
class TMultiUserFile : public TKVObjectFile {
 public:
  TMultiUserFile(const UnicodeString& FName, std::uint16_t OpenMode) : TKVObjectFile(TDeferOpen{}) {
    Open(FName, OpenMode);
  }
  bool ThisIsAMultiUserDbFile() override { return true; }
};

// Moves the file's position as a derived class may, behind the file's back.
template <typename TFile>
class TSeekingFile : public TFile {
 public:
  using TFile::TFile;
  void SeekTo(std::int64_t Position) { this->FTheFile->SetPosition(Position); }
  Platform::TFileStream& Stream() { return *this->LendStream(); }
};

class BufferedRecords : public KeepsakeTesting::KeepsakeTest {
 protected:
  UnicodeString Name() const { return Platform::Utf8ToUnicode(Dir.File("notes.kvo")); }

  static int NumberOf(const std::unique_ptr<TKVPersistFileObject>& Object) {
    return Object ? static_cast<const TTestNote&>(*Object).Number : -1;
  }

  TTempDir Dir;
};

TEST_F(BufferedRecords, RecordsReadBackAcrossWindowsAndAroundLongStrings) {
  // 21-byte notes past several 64 KiB windows, with notes holding strings longer than a
  // window between them, and a string that ends exactly at a window's end.
  struct TItem {
    int Number;
    std::size_t TitleLength;
  };
  std::vector<TItem> Items;
  for (int I = 0; I < 9000; ++I) {
    std::size_t Length = 1;
    if (I % 3000 == 1500) Length = 200000;
    if (I == 4000) Length = 65536 - 1;
    Items.push_back({I, Length});
  }
  {
    TKVObjectFile File(Name(), fmObjFileCreate);
    TTestNote Note(nullptr, nullptr);
    for (const TItem& Item : Items) {
      Note.Title = AnsiString(std::string(Item.TitleLength, 'a' + Item.Number % 26));
      Note.Number = Item.Number;
      File.WriteObject(&Note);
    }
  }
  TKVObjectFile File(Name(), fmObjFileRead);
  for (const TItem& Item : Items) {
    auto Object = File.ReadObject(nullptr, nullptr);
    ASSERT_EQ(NumberOf(Object), Item.Number);
    const AnsiString& Title = static_cast<const TTestNote&>(*Object).Title;
    ASSERT_EQ(static_cast<std::size_t>(Title.Length()), Item.TitleLength);
    ASSERT_EQ(Title[Title.Length() - 1], 'a' + Item.Number % 26);
  }
}

TEST_F(BufferedRecords, ReadsSeeEveryWriteMadeSinceTheBytesWereHeld) {
  {
    TKVObjectFile File(Name(), fmObjFileCreate);
    TTestNote Note(nullptr, nullptr);
    Note.Title = "t";
    for (int I = 1; I <= 3; ++I) {
      Note.Number = I;
      File.WriteObject(&Note);
    }
  }
  // Each note record is 21 bytes, its number the last 4: the first note's at 8 + 17.
  constexpr std::int64_t FirstNumber = 8 + 17;
  {
    TSeekingFile<TKVObjectFile> File(Name(), fmObjFileUpdate);
    TTestNote Note(nullptr, nullptr);
    Note.Title = "t";
    Note.Number = 4;
    File.WriteObject(&Note);  // waits in memory
    File.SeekTo(8);
    for (int I = 1; I <= 4; ++I) EXPECT_EQ(NumberOf(File.ReadObject(nullptr, nullptr)), I);
    // Changed through the lent stream after its bytes were read: the change is seen.
    Platform::TFileStream& Stream = File.Stream();
    Stream.SetPosition(FirstNumber);
    const std::int32_t Changed = 40;
    Stream.WriteBuffer(&Changed, 4);
    Stream.SetPosition(8);
    EXPECT_EQ(NumberOf(File.ReadObject(nullptr, nullptr)), 40);
    EXPECT_EQ(Stream.Position(), 8 + 21);
  }
  // A multi-user file reads each record afresh: another open's write between two reads of
  // the same record is seen by the second.
  TSeekingFile<TMultiUserFile> Database(Name(), fmDbOpen);
  Platform::TFileStream Other(Name(), Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
  EXPECT_EQ(NumberOf(Database.ReadObject(nullptr, nullptr)), 40);
  const std::int32_t Again = 50;
  ASSERT_EQ(Platform::WriteAt(Other, FirstNumber, &Again, 4), 4);
  Database.SeekTo(8);
  EXPECT_EQ(NumberOf(Database.ReadObject(nullptr, nullptr)), 50);
}

}  // namespace
}  // namespace Keepsake
