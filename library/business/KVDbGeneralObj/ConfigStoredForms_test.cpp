// The stored forms of the configuration manager and of a user, byte for byte, written by hand
// from their layouts, at the data versions around each guard.

#include <string>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/ConfigManagerTestSupport.h"
#include "KVDbGeneralObj/TKvDbNmAddFormSvObj.h"

namespace {

using namespace KVDbGeneralObjTesting;

const std::string Coded("\x15\xDB\xC1\x03\x1A", 5);  // ADMIN, object 1's key word

// A manager as stored at Version, the fields of later versions left out.
std::string ManagerBytes(int Version) {
  // Each guard is strict: a record of version 20502 ends after the user list, and one of 20503
  // goes on with the flags. The version comes first, low byte first, so 21900 is stored as 8C 55.
  std::string Out = Word(Version) + StrIntList({{Coded, 7}, {"\x01\x02", 9}});
  // 5 differs from the 1 a new manager has, so a loaded value can be told from an untouched
  // default.
  if (Version > 20502) Out += Int32(5);
  if (Version > 20603) Out += Word(21509);
  if (Version > 20703) {
    // Eight reserved strings. Only the third has a text, so a store that dropped or reordered them
    // would show up in the comparison.
    for (int I = 0; I < 8; ++I) Out += Str(I == 2 ? "kept" : "");
  }
  if (Version > 20800) Out += Str("MAINDB") + Str("server.local") + Int32(4400);
  if (Version > 20806) {
    Out += StrArray({"Hostel", "//Motel"}) + StrArray({"Booked"}) + Str("Stay") + Str("State");
  }
  return Out;
}

TEST_F(ConfigManagerTest, ManagerStoresEveryFieldInOrder) {
  TCoreConfigManager Manager(nullptr, nullptr);
  // LoadFrom gives the number of bytes left unread; 0 means that the loader consumed the record
  // exactly.
  ASSERT_EQ(LoadFrom(Manager, ManagerBytes(21900)), 0);
  EXPECT_EQ(Stored(Manager), ManagerBytes(21900));

  // A new manager: flags 1, this software's level, everything else empty.
  TCoreConfigManager Fresh(nullptr, nullptr);
  Fresh.StoredUserList().AddObject(Platform::UnicodeString(AnsiString(Coded)),
                                   Tallyrack::TKVItemValue::FromInteger(7));
  // Built by hand in the order of ManagerBytes. The two labels at the end are empty in a new
  // manager, unlike the texts a manager loaded from versions 20801 to 20806 gets.
  std::string Expected = Word(21900) + StrIntList({{Coded, 7}}) + Int32(1) + Word(21509);
  for (int I = 0; I < 8; ++I) Expected += Str("");
  Expected += Str("") + Str("") + Int32(0) + StrArray({}) + StrArray({}) + Str("") + Str("");
  EXPECT_EQ(Stored(Fresh), Expected);
}

TEST_F(ConfigManagerTest, ManagerLoadsEachVersionWithItsFields) {
  // Versions stand on both sides of each guard, such as 20800 and 20801 for the server name. Up to
  // 20800 the labels stay empty, from 20801 to 20806 they get the default texts, and from 20807
  // they are read from the record.
  const struct {
    int Version;
    std::uint32_t Flags;
    std::uint16_t Level;
    const char* Server;
    const char* Label1;
    const char* Label2;
    int AltItems;
  } Cases[] = {
      {20502, 1, 21509, "", "", "", 0},  // flags default; level as a new manager's
      {20503, 5, 21509, "", "", "", 0},
      {20603, 5, 21509, "", "", "", 0},
      {20604, 5, 21509, "", "", "", 0},
      {20703, 5, 21509, "", "", "", 0},
      {20704, 5, 21509, "", "", "", 0},
      {20800, 5, 21509, "", "", "", 0},
      {20801, 5, 21509, "server.local", "Accommodation Type", "Accommodation Status", 0},
      {20805, 5, 21509, "server.local", "Accommodation Type", "Accommodation Status", 0},
      {20806, 5, 21509, "server.local", "Accommodation Type", "Accommodation Status", 0},
      {20807, 5, 21509, "server.local", "Stay", "State", 2},
  };
  for (const auto& Case : Cases) {
    TCoreConfigManager Manager(nullptr, nullptr);
    EXPECT_EQ(LoadFrom(Manager, ManagerBytes(Case.Version)), 0) << Case.Version;
    EXPECT_EQ(Manager.StoredUserList().Count(), 2) << Case.Version;
    EXPECT_EQ(Manager.StoredUserList().GetItemPointer(0).AsInteger(), 7);
    EXPECT_EQ(Manager.ConfigFlags(), Case.Flags) << Case.Version;
    EXPECT_EQ(Manager.LastMandatorySoftware(), Case.Level) << Case.Version;
    EXPECT_EQ(S(Manager.RemoteDbServerName()), Case.Server) << Case.Version;
    EXPECT_EQ(S(Manager.AddressAlt1LabelValue), Case.Label1) << Case.Version;
    EXPECT_EQ(S(Manager.AddressAlt2LabelValue), Case.Label2) << Case.Version;
    EXPECT_EQ(Manager.AddressAltType1TypeArray.Length(), Case.AltItems) << Case.Version;
  }
  // What a current store writes again of a loaded older record: its reserved strings kept.
  TCoreConfigManager Manager(nullptr, nullptr);
  // Version 20807 already has every field, so the stored bytes differ from the loaded ones only in
  // the version word.
  LoadFrom(Manager, ManagerBytes(20807));
  EXPECT_EQ(Stored(Manager), ManagerBytes(21900));
}

// A user as stored at Version (no placement records).
std::string UserBytes(int Version) {
  // The date is an eight-byte double, low byte first: 40D1E8C000000000 is 18339, the value PwDate
  // is checked against. Its length is given because the literal starts with zero bytes and would
  // otherwise end up empty.
  std::string Out = Word(Version) + Str(Coded) + Str("$pbkdf2-sha256$1$c2FsdA==$a2V5") +
                    std::string("\x00\x00\x00\x00\xc0\xe8\xd1\x40", 8) + Int32(7);
  if (Version > 20716) Out += IntList({});
  if (Version > 20720) Out += Str("Headers") + Str("Example");
  return Out;
}

TEST_F(ConfigManagerTest, UserStoresEveryFieldInOrderAndLoadsEachVersion) {
  TKVConfigBaseObj User(nullptr, nullptr);
  ASSERT_EQ(LoadFrom(User, UserBytes(21900)), 0);
  EXPECT_EQ(Stored(User), UserBytes(21900));
  EXPECT_EQ(User.Privilages(), 7u);
  EXPECT_EQ(User.PwDate(), 18339);
  // 20716 and 20717 stand around the guard of the placement list, 20720 and 20721 around that of
  // the two names at the end.
  const struct {
    int Version;
    const char* Headers;
  } Cases[] = {{20716, ""}, {20717, ""}, {20720, ""}, {20721, "Headers"}};
  for (const auto& Case : Cases) {
    TKVConfigBaseObj Older(nullptr, nullptr);
    EXPECT_EQ(LoadFrom(Older, UserBytes(Case.Version)), 0) << Case.Version;
    EXPECT_EQ(S(Older.FLastDataHeadersName), Case.Headers) << Case.Version;
    EXPECT_EQ(S(Older.EncodedPassword()), "$pbkdf2-sha256$1$c2FsdA==$a2V5");
  }
}

TEST_F(ConfigManagerTest, AUserStoredInTheDatabaseKeepsItsPlacementRecords) {
  TCoreConfigManager* Manager = StoreManager();
  TKVConfigBaseObj* User = Manager->CreateNewUser("jane", "pw");
  ASSERT_NE(User, nullptr);
  auto* Address = new TKVDbAddressOnly(nullptr, nullptr);
  // The address is written first so that it has a number; the placement record refers to it by
  // that number.
  ASSERT_TRUE(Db->WriteIndexedObject(Address));
  // The placement belongs to the user, not to the address, so it is saving the user that writes
  // it. The order is top, left, width, height.
  Address->FrmSvObj(nullptr, User)->SetPlace(10, 20, 300, 200);
  ASSERT_TRUE(User->SaveToDb());
  auto Other = OpenDb(Sharevault::DbOpenReadWrite);
  auto* Read = dynamic_cast<TKVConfigBaseObj*>(Other->ReadFileObjectByIndex(User->index()));
  ASSERT_NE(Read, nullptr);
  ASSERT_EQ(Read->ListOfFormObjs()->Count(), 1);
  // The list's item is taken as a plain object first, and the dynamic cast then checks that the
  // loader made a placement record.
  auto* Placement = dynamic_cast<KVDbGeneralObj::TKvDbNmAddFormSvObj*>(
      static_cast<Platform::TObject*>(Read->ListOfFormObjs()->Get(0)));
  ASSERT_NE(Placement, nullptr);
  EXPECT_EQ(Placement->ParentObjIndex(), Address->index());
  EXPECT_EQ(Placement->Width(), 300);
  EXPECT_EQ(S(Read->Username()), "JANE");
}

}  // namespace
