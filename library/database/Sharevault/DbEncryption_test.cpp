// The encryption switch: the scrambler's bytes, the data file's magic at open, the swap with
// its failures put back, and other processes during a swap.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/FileServices.h"
#include "Platform/PositionedIO.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/EngineClasses.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/StoredScrambler.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::WriteFileBytes;
using SharevaultTesting::B;
using SharevaultTesting::Load;
using SharevaultTesting::MessageOf;
using SharevaultTesting::NewIndex;
using SharevaultTesting::S;
using SharevaultTesting::Save;

// The scrambler written out from its definition, byte by byte, for comparison.
std::string ReferenceScramble(const std::string& Plain, const std::string& Key) {
  // Out starts as a copy so that it has the right length; an empty Plain skips the loop and comes
  // back empty. Key must not be empty when Plain has bytes, since the key position is taken modulo
  // its size.
  std::string Out = Plain;
  std::uint8_t Prev = ScramblerStartValue;
  for (std::size_t I = 0; I < Plain.size(); ++I) {
    const auto P = static_cast<std::uint8_t>(Plain[I]);
    Out[I] = static_cast<char>(P ^ static_cast<std::uint8_t>(Key[I % Key.size()]) ^ Prev);
    // The chain runs over the plain bytes, not the scrambled ones: each output byte depends on its
    // own plain byte, the plain byte before it and one key byte. Later bytes never change earlier
    // output.
    Prev = P;
  }
  return Out;
}

// Bytes is taken by value because ScrambleBlock works in place: the caller keeps its own string
// and gets the changed copy back. The key goes through a string_view with its length, so a zero
// byte inside it does not cut it short.
std::string Scrambled(std::string Bytes, const std::string& Key, bool Encrypt = true) {
  ScrambleBlock(Bytes.data(), static_cast<std::int64_t>(Bytes.size()), Encrypt,
                AnsiString(std::string_view(Key)));
  return Bytes;
}

std::string AllByteValues() {
  std::string All;
  for (int V = 0; V < 256; ++V) All.push_back(static_cast<char>(V));
  return All;
}

// Compares the real scrambler with the reference above in the encrypting direction, then checks
// that decrypting the result gives the plain text back, since the reference has no decrypting
// side.
TEST(StoredScrambler, MatchesItsDefinitionByteForByte) {
  // Worked by hand: 00^'A'^6B = 2A; 01^'B'^00 = 43; 02^'A'^01 = 42.
  EXPECT_EQ(Scrambled(B({0x00, 0x01, 0x02}), "AB"), B({0x2A, 0x43, 0x42}));
  EXPECT_EQ(ScramblerStartValue, 0x6B);
  struct TCase {
    std::string Plain;
    std::string Key;
  };
  std::string LongKey;  // longer than the byte unit's 16-bit key length
  for (int I = 0; I < 70001; ++I) LongKey.push_back(static_cast<char>(I * 7 + 3));
  // 150000 bytes run through the 70001-byte key twice and into a third round (2 * 70001 = 140002),
  // so the wrap back to the key's start is checked too.
  std::string LongPlain;
  for (int I = 0; I < 150000; ++I) LongPlain.push_back(static_cast<char>(I * 13));
  // The cases cover a one-byte key, a key shorter than the block, zero bytes that let the key show
  // through, a key longer than the block and the long pair built above.
  const std::vector<TCase> Cases = {{"Hello, World", "k"},
                                    {AllByteValues(), "Secret Key"},
                                    {std::string(40, '\0'), "xyz"},
                                    {"x", "a much longer key than the block"},
                                    {LongPlain, LongKey}};
  for (const TCase& Case : Cases) {
    const std::string Out = Scrambled(Case.Plain, Case.Key);
    EXPECT_EQ(Out, ReferenceScramble(Case.Plain, Case.Key)) << Case.Plain.size();
    EXPECT_EQ(Scrambled(Out, Case.Key, false), Case.Plain) << Case.Plain.size();
  }
}

// The keys include the byte FF and a key that begins with a zero byte, built from a counted string
// because a literal would end at the zero.
TEST(StoredScrambler, EveryByteValueComesBackWithEveryKey) {
  for (const std::string& Key :
       std::vector<std::string>{"K", "\xff", "two", std::string(1, '\0') + "z"}) {
    const std::string All = AllByteValues();
    EXPECT_EQ(Scrambled(Scrambled(All, Key), Key, false), All);
    // A block of one byte has no plain byte before it, so only the start value and the key's first
    // byte act on it. This checks the start of the chain for each value by itself.
    for (int V = 0; V < 256; ++V) {
      const std::string One(1, static_cast<char>(V));
      EXPECT_EQ(Scrambled(Scrambled(One, Key), Key, false), One);
    }
  }
}

// From the second byte on, the plain byte and the one before it are equal and cancel out: 'q' ^
// 'K' ^ 'q' = 'K'. Only the first byte meets the start value: 71 ^ 4B ^ 6B = 51 in hex.
TEST(StoredScrambler, AOneByteKeyTurnsARepeatedByteIntoTheKey) {
  const std::string Out = Scrambled(std::string(8, 'q'), "K");
  EXPECT_EQ(Out[0], static_cast<char>('q' ^ 'K' ^ 0x6B));
  EXPECT_EQ(Out.substr(1), std::string(7, 'K'));
}

TEST(StoredScrambler, AnEmptyKeyOrBlockChangesNothing) {
  EXPECT_EQ(Scrambled("unchanged", ""), "unchanged");
  std::string Empty;
  ScrambleBlock(Empty.data(), 0, true, AnsiString("key"));
  EXPECT_TRUE(Empty.empty());
}

// Kept outside the tests because the observer below is a plain function with nowhere else to
// count. A test that uses it sets it to zero first.
int ClearSaveDataFileReads = 0;

// The length is checked before the subtraction: for a name shorter than four characters, size() -
// 4 would wrap round and substr would throw. The ending is compared in upper case only, as Base()
// + ".VDB" spells it.
void CountClearSaveDataFileReads(const Platform::TFileStream& File) {
  const std::u16string& Name = File.FileName();
  if (Name.size() >= 4 && Name.substr(Name.size() - 4) == u".VDB") ++ClearSaveDataFileReads;
}

// A database that shows its per-stream step to the tests, and runs AfterScramble right after
// it, where another process could switch the encryption.
class TExposedDb : public TKVMultiUserDBObjectFile {
 public:
  // The base class does its work first, so the hook runs when the stream already has its final
  // form. It runs only for the encrypting direction, and also when the base class left the stream
  // in clear, which the test with the barred class relies on.
  void DoObjectStrmEncryptionIfRequired(Platform::TMemoryStream& Strm, std::int32_t ObjectNo,
                                        bool Encrypt) override {
    TKVMultiUserDBObjectFile::DoObjectStrmEncryptionIfRequired(Strm, ObjectNo, Encrypt);
    if (Encrypt && AfterScramble) AfterScramble();
  }
  // Empty by default, and then skipped. Once set it runs at every later encrypting step of this
  // object until it is replaced, so whatever it captures must outlive those saves.
  std::function<void()> AfterScramble;
};

// Each test opens one or more database objects on the same files at Base() and judges the result
// by the bytes on disk, by what the objects report, or both. StoreSample supplies the common
// contents, and the helpers build streams and cut payloads out of file images.
class EncryptionTest : public SharevaultTesting::SharevaultTest {
 protected:
  static constexpr const char* Key = "The Key Text";

  // Every reading of the clock is one second later, so that the snapshots of two switches in
  // one test never share a name.
  void SetUp() override {
    SharevaultTest::SetUp();
    // The counter is shared with the clock's function, which goes on using it after SetUp has
    // returned. A local int captured by reference would be gone by then.
    auto Tick = std::make_shared<int>(0);
    // Dates count in days, so one tick is 1 / 86400 of a day: the first reading is 9:00:00, the
    // second 9:00:01. Reading the clock moves it on.
    Platform::SetClock([Tick] {
      return Platform::EncodeDate(2024, 3, 3) + Platform::EncodeTime(9, 0, 0, 0) +
             (*Tick)++ / 86400.0;
    });
  }
  void TearDown() override {
    // The test clock is taken out before the base class cleans up, so it does not stay set for
    // tests that follow.
    Platform::SetClock(nullptr);
    SharevaultTest::TearDown();
  }

  // The key is given after Open, so the encryption state read at open cannot depend on it. The
  // database object belongs to the caller, and destroying it closes that use of the files.
  std::unique_ptr<TExposedDb> OpenKeyed(std::uint16_t Mode, const char* WithKey = Key) const {
    auto Db = std::make_unique<TExposedDb>();
    Db->Open(AnsiString(Base().c_str()), Mode);
    Db->SetEncryptionKey(WithKey);
    return Db;
  }
  // The register index of an ordinary stored class in Db.
  static std::uint16_t PlainClass(TKVMultiUserDBObjectFile& Db) {
    SharevaultTesting::TTestClass0 Object(nullptr, nullptr);
    return static_cast<std::uint16_t>(Db.RegisterObject(&Object));
  }
  // Objects of this class stay in clear in an encrypted database, which makes them the counterpart
  // to PlainClass in the tests.
  static std::uint16_t BarredClass(TKVMultiUserDBObjectFile& Db) {
    TRemDbControlObj Object(nullptr, nullptr);
    return static_cast<std::uint16_t>(Db.RegisterObject(&Object));
  }
  // A stream: class register index, data version 21900, then Body.
  static std::string StreamOf(std::uint16_t Reg, const std::string& Body) {
    // Both numbers are stored low byte first: register index 0102 hex gives 02 01, and 21900 is
    // 558C hex, giving 8C 55. These four bytes stay readable in an encrypted database; scrambling
    // begins with Body.
    return B({Reg & 0xFF, Reg >> 8, 0x8C, 0x55}) + Body;
  }
  std::string DataFile() const { return ReadFileBytes(Base() + ".VDB"); }
  std::string IndexFile() const { return ReadFileBytes(Base() + ".VIX"); }
  // Size may run past the end of the image, and the result is then shorter; an Offset beyond the
  // end throws.
  static std::string PayloadAt(const std::string& Image, std::int64_t Offset, std::size_t Size) {
    return Image.substr(static_cast<std::size_t>(Offset), Size);
  }
  static std::string Bytes(Platform::TMemoryStream& S) {
    return std::string(reinterpret_cast<const char*>(S.Memory()),
                       static_cast<std::size_t>(S.Size()));
  }
  // Stores a few objects of both kinds and sizes; their numbers and streams.
  std::vector<std::pair<std::int32_t, std::string>> StoreSample(TKVMultiUserDBObjectFile& Db) {
    const std::uint16_t Plain = PlainClass(Db);
    const std::uint16_t Barred = BarredClass(Db);
    // The order matters, because tests pick objects by position: 2 is the one that stays in clear,
    // 0, 1, 3 and 4 are scrambled, and 4, the last one stored, serves as the object where a swap
    // fails.
    const std::vector<std::string> Streams = {
        StreamOf(Plain, "Alice Smith, 12 High Street"), StreamOf(Plain, std::string(500, 'z')),
        StreamOf(Barred, "control in clear"), StreamOf(Plain, "x"),
        StreamOf(Plain, AllByteValues())};
    std::vector<std::pair<std::int32_t, std::string>> Stored;
    for (const std::string& S : Streams) {
      TKVIndexObject* Index = NewIndex(Db);
      Save(Db, Index, S);
      Stored.emplace_back(Index->index(), S);
    }
    return Stored;
  }
};

// The file is read while the database object is still open, so the magic must reach the disk at
// once. The inner block closes the first object, which leaves the file as the second one's only
// source for the state.
TEST_F(EncryptionTest, TheMagicMarksTheDataFileAndIsReadAtOpen) {
  {
    auto Db = OpenKeyed(DbCreate);
    EXPECT_FALSE(Db->Encrypted());
    EXPECT_EQ(DataFile().substr(0, 4), B({0x34, 0x7D, 0x26, 0x01}));
    // The property setter refuses the change with an exception, while SetEncrypted below changes
    // the state and the magic directly.
    EXPECT_EQ(MessageOf([&] { Db->SetEncryptedProperty(true); }),
              "Can not change encryption here. You must ForceEncrypt The Db");
    Db->SetEncrypted(true);
    EXPECT_TRUE(Db->Encrypted());
    EXPECT_EQ(DataFile().substr(0, 4), B({0x2F, 0xD4, 0xE1, 0x5F}));
  }
  auto Db = OpenKeyed(DbOpenReadWrite);
  EXPECT_TRUE(Db->Encrypted());
  Db->SetEncrypted(false);
  EXPECT_EQ(DataFile().substr(0, 4), B({0x34, 0x7D, 0x26, 0x01}));
}

// Checks the switch from three sides: the raw file image, reads through the object that switched,
// and reads through an object opened afterwards.
TEST_F(EncryptionTest, ForceEncryptScramblesEveryObjectInPlaceAndForceDecryptRestoresIt) {
  auto Db = OpenKeyed(DbCreate);
  const auto Stored = StoreSample(*Db);
  const std::string PlainData = DataFile();

  ASSERT_TRUE(Db->ForceEncrypt());
  EXPECT_TRUE(Db->Encrypted());
  const std::string Encrypted = DataFile();
  // Equal size shows that the objects were rewritten in their own blocks and not appended. It is
  // an ASSERT because the payloads are then cut out of both images at the same offsets.
  ASSERT_EQ(Encrypted.size(), PlainData.size());
  EXPECT_EQ(Encrypted.substr(0, 4), B({0x2F, 0xD4, 0xE1, 0x5F}));
  for (const auto& [Number, Stream] : Stored) {
    TKVIndexObject* Index = Db->IndexObjByRefNo(Number);
    const std::int64_t At = Index->CurrentOffset();
    // A lock id of 0 means unlocked: the switch must leave no record lock behind.
    EXPECT_EQ(Index->LockID(), 0u);
    EXPECT_EQ(PayloadAt(Encrypted, At, 4), Stream.substr(0, 4)) << Number;
    const bool Barred = Number == Stored[2].first;
    // The comparison is expected to hold for the barred object and to fail for the others, so this
    // one line checks both kinds.
    EXPECT_EQ(PayloadAt(Encrypted, At, Stream.size()) == Stream, Barred) << Number;
    // Load can return more than was saved, since the block's filler comes along, so only the
    // stream's own length is compared.
    EXPECT_EQ(Load(*Db, Index).substr(0, Stream.size()), Stream) << Number;
  }
  // The first object's bytes are exactly the scrambler's output over its whole payload.
  TKVIndexObject* First = Db->IndexObjByRefNo(Stored[0].first);
  std::string Payload = PayloadAt(PlainData, First->CurrentOffset(), First->CurrentAllocSize());
  // The expected payload is built from the plain image over the full allocated size, filler
  // included, leaving out the four header bytes. Scrambling only the stream's own length would not
  // match.
  Db->BlockDataEncrypt(Payload.data() + 4, static_cast<std::int64_t>(Payload.size()) - 4, true);
  EXPECT_EQ(PayloadAt(Encrypted, First->CurrentOffset(), Payload.size()), Payload);

  // Another database object opened now sees the switch.
  {
    auto Other = OpenKeyed(DbOpenReadWrite);
    EXPECT_TRUE(Other->Encrypted());
    EXPECT_EQ(
        Load(*Other, Other->IndexObjByRefNo(Stored[0].first)).substr(0, Stored[0].second.size()),
        Stored[0].second);
  }

  // Switching back must restore the whole file byte for byte, magic and filler included. The two
  // switches together leave six snapshot files, which the ticking clock keeps from overwriting
  // each other.
  ASSERT_TRUE(Db->ForceDecrypt());
  EXPECT_FALSE(Db->Encrypted());
  EXPECT_EQ(DataFile(), PlainData);
  // The snapshots taken before each switch.
  EXPECT_EQ(
      Platform::FindFiles(Platform::Utf8ToUnicode(Dir.File("SnapBeforeEncrption/SNP*"))).size(),
      6u);
}

// Two kinds of refusal are told apart: asking for the state already there returns false, while a
// switch without a key raises. The file images show that neither writes anything.
TEST_F(EncryptionTest, ASwitchToTheStateAlreadyThereOrWithoutAKeyChangesNothing) {
  auto Db = OpenKeyed(DbCreate);
  StoreSample(*Db);
  EXPECT_FALSE(Db->ForceDecrypt());
  ASSERT_TRUE(Db->ForceEncrypt());
  const std::string Data = DataFile();
  const std::string Index = IndexFile();
  EXPECT_FALSE(Db->ForceEncrypt());
  EXPECT_EQ(DataFile(), Data);
  EXPECT_EQ(IndexFile(), Index);

  Db->SetEncryptionKey("");
  EXPECT_EQ(MessageOf([&] { Db->ForceDecrypt(); }),
            "You must Populate Encrption Key to Encrypt db");
  EXPECT_EQ(DataFile(), Data);
}

TEST_F(EncryptionTest, AnUnreadableObjectInTheReadPassChangesNothing) {
  auto Db = OpenKeyed(DbCreate);
  const auto Stored = StoreSample(*Db);
  // Object 3's block now names another owner: its read fails.
  const std::int64_t At = Db->IndexObjByRefNo(Stored[3].first)->CurrentOffset();
  std::string Damaged = DataFile();
  // CurrentOffset points at the payload, and the block's owner number lies in the bytes just
  // before it, so At - 4 changes the owner and leaves the payload whole.
  Damaged[static_cast<std::size_t>(At - 4)] = 99;
  // The database object is destroyed before the file is overwritten and a new one is opened on the
  // damaged file, so nothing the old one knew can hide the damage.
  Db.reset();
  WriteFileBytes(Base() + ".VDB", Damaged);
  Db = OpenKeyed(DbOpenReadWrite);
  const std::string Index = IndexFile();

  EXPECT_FALSE(Db->ForceEncrypt());
  // Only the control object (object 1, in its block of 300 at 8) changed: the bulk update
  // recorded its holding there and cleared it again.
  const auto WithoutControl = [](const std::string& Image) {
    // Cuts out the 316 bytes that end at FirstBlockAt, where the control object's block lies. The
    // bytes in front stay in the comparison, so a changed magic would still be noticed.
    return Image.substr(0, SharevaultTesting::FirstBlockAt - 316) +
           Image.substr(SharevaultTesting::FirstBlockAt);
  };
  const auto WithoutControlRecord = [](const std::string& Image) {
    // Leaves out bytes 24 to 47 of the index, the 24-byte record of object 1.
    return Image.substr(0, 24) + Image.substr(48);
  };
  EXPECT_EQ(WithoutControl(DataFile()), WithoutControl(Damaged));
  EXPECT_EQ(WithoutControlRecord(IndexFile()), WithoutControlRecord(Index));
  EXPECT_FALSE(Db->Encrypted());
  EXPECT_FALSE(Db->BulkUpdateInProgress());
  // rfind with start position 0 can match only at the very beginning, so a result of 0 means that
  // the text starts with this prefix. What follows the last colons, the read error's own text, is
  // left open.
  EXPECT_EQ(S(Db->LastDbError())
                .rfind("Error SwapEncryption :: Errors in object file at " +
                           std::to_string(Stored[3].first) + "  ::",
                       0),
            0u);
}

// The hook throws at the last stored object, when earlier ones are already scrambled on disk. The
// image must still equal the one taken before, so those must have been converted back.
TEST_F(EncryptionTest, AFailureInTheConvertPassPutsEveryObjectBack) {
  auto Db = OpenKeyed(DbCreate);
  const auto Stored = StoreSample(*Db);
  const std::string Data = DataFile();
  const std::int32_t Failing = Stored[4].first;
  std::vector<std::int32_t> Seen;
  Db->SetSwapTestHook([&](TKVMultiUserDBObjectFile::TSwapStage Stage, std::int32_t Number) {
    // The hook is called at other stages of the swap as well, where the number is not an object to
    // convert.
    if (Stage != TKVMultiUserDBObjectFile::TSwapStage::ConvertObject) return;
    Seen.push_back(Number);
    if (Number == Failing) throw Platform::Exception("injected");
  });

  EXPECT_FALSE(Db->ForceEncrypt());
  // Seen also holds the failing object, so three entries mean that at least two came before it.
  EXPECT_GE(Seen.size(), 3u);  // objects before the failing one were converted first
  EXPECT_EQ(DataFile(), Data);
  EXPECT_FALSE(Db->Encrypted());
  EXPECT_FALSE(Db->BulkUpdateInProgress());
  // The 34 characters are 24 for the prefix with its trailing space, 8 for "injected" and 2 for
  // the line end; earlier error text may follow.
  EXPECT_EQ(S(Db->LastDbError()).substr(0, 34), "Error SwapEncryption :: injected\r\n");
  const std::string Log = ReadFileBytes(Base() + ".log");
  EXPECT_NE(Log.find("Encryption Error::injected"), std::string::npos);
  EXPECT_NE(Log.find("SwapEncryption Snapshot before the swap::" + Dir.Path() +
                     "/SnapBeforeEncrption/SNP"),
            std::string::npos);
  for (const auto& [Number, Stream] : Stored) {
    TKVIndexObject* Index = Db->IndexObjByRefNo(Number);
    EXPECT_EQ(Index->LockID(), 0u);
    EXPECT_EQ(Load(*Db, Index).substr(0, Stream.size()), Stream);
  }
  // And the database still switches once nothing fails.
  Db->SetSwapTestHook(nullptr);
  // A second attempt can succeed only if the failed one gave back its locks and ended its bulk
  // update. The hook has to be removed first, or it would throw again.
  EXPECT_TRUE(Db->ForceEncrypt());
}

TEST_F(EncryptionTest, AProcessWithoutTheKeyReadsBarredObjectsAndIsRefusedOtherWrites) {
  std::int32_t PlainNo = 0;
  std::int32_t BarredNo = 0;
  std::string BarredStream;
  {
    auto Db = OpenKeyed(DbCreate);
    const auto Stored = StoreSample(*Db);
    PlainNo = Stored[0].first;
    BarredNo = Stored[2].first;
    BarredStream = Stored[2].second;
    ASSERT_TRUE(Db->ForceEncrypt());
  }
  const std::string Data = DataFile();
  // The child reports through its exit code, because a failed expectation in another process would
  // not count in this one: 1 means the state was not seen, 2 the barred object read wrongly, 3 the
  // refusal was missing or different.
  TChildProcess Keyless([&](TChildProcess&) {
    auto Db = OpenKeyed(DbOpenReadWrite, "");
    if (!Db->Encrypted()) return 1;
    TKVIndexObject* Barred = Db->IndexObjByRefNo(BarredNo);
    if (Load(*Db, Barred).substr(0, BarredStream.size()) != BarredStream) return 2;
    Save(*Db, Barred, BarredStream);  // a barred class is written in clear
    const std::string Refused = MessageOf(
        [&] { Save(*Db, Db->IndexObjByRefNo(PlainNo), StreamOf(PlainClass(*Db), "plain text")); });
    return Refused == "Encrypted Database requires a Key" ? 0 : 3;
  });
  EXPECT_EQ(Keyless.Wait(), 0);
  // The file can be compared whole because the child's one accepted save wrote back the bytes
  // already there, and the refused save must not have written.
  EXPECT_EQ(DataFile(), Data);
}

// The two processes take turns. The first Release lets the child open the database and swap, its
// Signal says that it stands just before the new magic, the second Release lets it finish, and
// Wait collects its result.
TEST_F(EncryptionTest, AnotherProcessIsRefusedSavesDuringASwapAndFollowsItAfterwards) {
  std::vector<std::pair<std::int32_t, std::string>> Stored;
  {
    auto Db = OpenKeyed(DbCreate);
    Stored = StoreSample(*Db);
  }
  // The swapping process stops between its convert pass and the new magic until released.
  TChildProcess Swapper([this](TChildProcess& Self) {
    // The child holds back until the parent has opened its own database object, so that object is
    // certain to have started under the plain magic.
    Self.WaitForParent();
    auto Db = OpenKeyed(DbOpenReadWrite);
    Db->SetSwapTestHook([&Self](TKVMultiUserDBObjectFile::TSwapStage Stage, std::int32_t) {
      if (Stage != TKVMultiUserDBObjectFile::TSwapStage::BeforeMagicWrite) return;
      Self.Signal();
      Self.WaitForParent();
    });
    return Db->ForceEncrypt() ? 0 : 1;
  });
  auto Db = OpenKeyed(DbOpenReadWrite);  // open before the swap, under the plain magic
  ASSERT_FALSE(Db->Encrypted());
  TKVIndexObject* Index = Db->IndexObjByRefNo(Stored[0].first);
  Swapper.Release();
  Swapper.WaitForSignal();

  // At this point the objects are already converted but the magic still names the old state. A
  // save let through now would leave plain bytes under the new magic, so the record lock must
  // refuse it.
  EXPECT_EQ(MessageOf([&] { Save(*Db, Index, StreamOf(PlainClass(*Db), "lost in the swap")); }),
            "Attempt to Write Object Locked by other User");
  EXPECT_EQ(DataFile().substr(0, 4), B({0x34, 0x7D, 0x26, 0x01}));
  Swapper.Release();
  ASSERT_EQ(Swapper.Wait(), 0);

  // Load comes before the check of Encrypted: this object was opened under the plain magic and has
  // to pick up the new state by itself while reading.
  EXPECT_EQ(Load(*Db, Db->IndexObjByRefNo(Stored[0].first)).substr(0, Stored[0].second.size()),
            Stored[0].second);
  EXPECT_TRUE(Db->Encrypted());
  const std::string After = StreamOf(PlainClass(*Db), "written after the swap");
  // The index object is fetched again, since the one from before the swap was taken while the old
  // state was in force.
  Index = Db->IndexObjByRefNo(Stored[0].first);
  Save(*Db, Index, After);
  std::string Expected = After;
  // Only the stream's own bytes are scrambled here, without the filler behind them. That is
  // enough, because a scrambled byte never depends on the bytes after it.
  Db->BlockDataEncrypt(Expected.data() + 4, static_cast<std::int64_t>(Expected.size()) - 4, true);
  EXPECT_EQ(PayloadAt(DataFile(), Index->CurrentOffset(), After.size()), Expected);
  EXPECT_EQ(Load(*Db, Index).substr(0, After.size()), After);
}

TEST_F(EncryptionTest, ASwapKeepsItsOwnEditLocksAndStopsAtAnotherHoldersLock) {
  auto Db = OpenKeyed(DbCreate);
  const auto Stored = StoreSample(*Db);
  // Process lock id 0 stands for the database object's own id, as the check of LockID after the
  // swap shows.
  ASSERT_TRUE(Db->LockUnlockIndex(Db->IndexObjByRefNo(Stored[0].first), true, 0));
  ASSERT_TRUE(Db->ForceEncrypt());
  EXPECT_EQ(Db->IndexObjByRefNo(Stored[0].first)->LockID(), Db->ProcessLockID());
  EXPECT_EQ(Db->IndexObjByRefNo(Stored[1].first)->LockID(), 0u);

  // Another holder's lock: its object cannot be converted, so nothing is.
  const std::string Data = DataFile();
  // Other is a second database object with a lock id of its own, so to Db its lock is a
  // stranger's, although both live in this process.
  auto Other = OpenKeyed(DbOpenReadWrite);
  ASSERT_TRUE(Other->LockUnlockIndex(Other->IndexObjByRefNo(Stored[4].first), true, 0));
  EXPECT_FALSE(Db->ForceDecrypt());
  EXPECT_EQ(DataFile(), Data);
  EXPECT_EQ(S(Db->LastDbError())
                .rfind("Error SwapEncryption :: Errors in object file at " +
                           std::to_string(Stored[4].first) + "  ::Object Locked by other User",
                       0),
            0u);
  // The refused swap must leave both kinds of lock as they were: the other holder's is not
  // cleared, and this object's own is not lost while the swap backs out.
  EXPECT_EQ(Db->IndexObjByRefNo(Stored[4].first)->LockID(), Other->ProcessLockID());
  EXPECT_EQ(Db->IndexObjByRefNo(Stored[0].first)->LockID(), Db->ProcessLockID());
}

TEST_F(EncryptionTest, ASaveScrambledBeforeAnotherSwitchedTheEncryptionIsRefused) {
  auto Db = OpenKeyed(DbCreate);
  const auto Stored = StoreSample(*Db);
  const std::string Data = DataFile();
  auto Other = OpenKeyed(DbOpenReadWrite);
  // Between this save's scrambling and its record lock, the magic changes.
  Db->AfterScramble = [&Other] { Other->SetEncrypted(true); };
  Platform::TMemoryStream S;
  const std::string Stream = StreamOf(PlainClass(*Db), "scrambled under the old state");
  S.WriteBuffer(Stream.data(), static_cast<std::int64_t>(Stream.size()));
  TKVIndexObject* Index = Db->IndexObjByRefNo(Stored[0].first);
  // The refusal comes back as false, not as an exception, and the reason goes to the log.
  EXPECT_FALSE(Db->PutStream(S, Index, true));
  // The first four bytes are left out because Other's switch has changed the magic; everything
  // after them must be untouched.
  EXPECT_EQ(DataFile().substr(4), Data.substr(4));
  EXPECT_EQ(Index->LockID(), 0u);
  // The lock is checked on the index object used for the save and on one fetched again by number,
  // so neither may still show it.
  EXPECT_EQ(Db->IndexObjByRefNo(Stored[0].first)->LockID(), 0u);
  EXPECT_NE(ReadFileBytes(Base() + ".log")
                .find("Encryption changed during save::" + std::to_string(Stored[0].first)),
            std::string::npos);

  // A stream that stays in clear (a barred class, like the control object's) is the same
  // under either state: it is written across a switch, and the magic is not read for it:
  // nor is the block's length, which this process knows already: the data file is not read.
  TKVIndexObject* Control = Db->IndexObjByRefNo(Stored[2].first);
  const std::string Clear = StreamOf(BarredClass(*Db), "in clear across the switch");
  Db->AfterScramble = [&Other] { Other->SetEncrypted(false); };
  Platform::TMemoryStream C;
  C.WriteBuffer(Clear.data(), static_cast<std::int64_t>(Clear.size()));
  // The count covers exactly one PutStream, including the switch that Other makes inside it. The
  // observer is removed before the file is read for the last check.
  ClearSaveDataFileReads = 0;
  Platform::SetReadAtObserver(CountClearSaveDataFileReads);
  EXPECT_TRUE(Db->PutStream(C, Control, true));
  Platform::SetReadAtObserver(nullptr);
  EXPECT_EQ(ClearSaveDataFileReads, 0);
  EXPECT_EQ(DataFile().substr(static_cast<std::size_t>(Control->CurrentOffset()), Clear.size()),
            Clear);
}

// The first block creates the files, because the child opens the lock file without creating it.
// The child then holds that file exclusively for the whole attempt, and the database must still
// open but refuse to swap.
TEST_F(EncryptionTest, ASwapThatCannotHaveTheRegisterLockChangesNothing) {
  {
    auto Db = OpenKeyed(DbCreate);
    StoreSample(*Db);
  }
  const std::string Data = DataFile();
  TChildProcess Holder([this](TChildProcess& Self) {
    Platform::TFileStream Lock(Platform::Utf8ToUnicode(Base() + ".VIL"),
                               Platform::fmOpenReadWrite | Platform::fmShareExclusive);
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  // Without this wait the swap could start before the child holds the file, and succeed.
  Holder.WaitForSignal();
  auto Db = OpenKeyed(DbOpenReadWrite);
  EXPECT_FALSE(Db->ForceEncrypt());
  Holder.Release();
  EXPECT_EQ(Holder.Wait(), 0);
  // 45 characters are the prefix of 24, the reason of 19 and the line end of 2.
  EXPECT_EQ(S(Db->LastDbError()).substr(0, 45), "Error SwapEncryption :: Unable to Lock file\r\n");
  EXPECT_EQ(DataFile(), Data);
  EXPECT_FALSE(Db->Encrypted());
}

}  // namespace
}  // namespace Sharevault
