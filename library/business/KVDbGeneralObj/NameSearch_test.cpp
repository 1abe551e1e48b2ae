// The name search over an application's name index.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "Platform/DateTime.h"
#include "Textloom/Names.h"

namespace {

using namespace KVDbGeneralObjTesting;
using KVDbGeneralObj::TAddressDb;

// An application's address database with a name index in idx1:
// "FAMILY Given,Names|Alternative|Familiar".
class TNamesDb : public TAddressDb {
 public:
  void LoadIndexs() override {
    TAddressDb::LoadIndexs();
    AddIndex(
        [](Sharevault::TKVMultiUserDbBaseObj* AObj) {
          auto* Person = dynamic_cast<TKVDbName*>(AObj);
          if (Person == nullptr) return AnsiString();
          return Person->NameAsIndex() + "|" + Person->EmailAddress() + "|" +
                 AnsiString(Textloom::Capitalize(Person->FamiliarName().ASString()));
        },
        Sharevault::idx1, false);
  }
};

class NameSearchTest : public BusinessRecordsTest {
 protected:
  void SetUp() override {
    BusinessRecordsTest::SetUp();
    Db.reset();
    Book = std::make_unique<TNamesDb>();
    Book->Create(AnsiString(Base("names").c_str()), Sharevault::DbCreate, "", "", 0, false);
    // The alternative given name is kept in the e-mail field for this index.
    for (const auto& [Family, Given, Alternative, Familiar] :
         std::vector<std::array<const char*, 4>>{{"SMITH", "John", "Johnny", "Jack"},
                                                 {"SMITH", "Mary", "", "Molly"},
                                                 {"SMITH", "Peter", "", "Pete"},
                                                 {"SMITH", "Robert", "", "Jim"},
                                                 {"SMYTHE", "Anne", "", "Anne"},
                                                 {"JONES", "Bob", "", "Bob"}}) {
      auto* Person = new TKVDbName(nullptr, nullptr);
      Person->SetFamilyName(Family);
      Person->SetGivenNames(Given);
      Person->SetEmailAddress(Alternative);
      Person->SetFamiliarName(Familiar);
      EXPECT_TRUE(Book->WriteIndexedObject(Person));
    }
  }
  void TearDown() override {
    Book.reset();
    BusinessRecordsTest::TearDown();
  }

  struct TFound {
    bool Result = false;
    AnsiString Surname, Given;
    int MatchChars = -1;
    Rowmill::TTwoDArrayOfAnsiString Rows;
    Rowmill::TArrayofInteger Numbers;
    std::vector<std::string> Firsts() const {
      std::vector<std::string> Out;
      for (const auto& Row : Rows) Out.push_back(Row.Length() > 0 ? S(Row[0]) : "");
      return Out;
    }
  };
  TFound Names(const char* Surname, const char* Given, int Size,
               Sharevault::TIndexRef Slot = Sharevault::idx1) {
    TFound F;
    F.Surname = Surname;
    F.Given = Given;
    F.Result =
        Book->SearchNames(Slot, '|', Size, F.Surname, F.Given, F.MatchChars, F.Rows, F.Numbers, 2);
    return F;
  }

  std::unique_ptr<TNamesDb> Book;
};

TEST_F(NameSearchTest, FilterModeFindsGivenAndFamiliarNames) {
  TFound F = Names(" smith ", "j", -1);
  EXPECT_EQ(S(F.Surname), "SMITH");
  EXPECT_EQ(S(F.Given), "J");
  EXPECT_GE(F.MatchChars, 5);
  EXPECT_EQ(F.Firsts(), (std::vector<std::string>{"SMITH John", "SMITH Robert"}));
  EXPECT_EQ(S(F.Rows[1][2]), "Jim");
  auto* Robert = dynamic_cast<TKVDbName*>(Book->ReadFileObjectByIndex(F.Numbers[1]));
  ASSERT_NE(Robert, nullptr);
  EXPECT_EQ(S(Robert->GivenNames()), "ROBERT");
  // The last row does not begin with the whole typed name.
  EXPECT_FALSE(F.Result);
  EXPECT_EQ(Names("SMITH", "Pe", -1).Firsts(), std::vector<std::string>{"SMITH Peter"});
  // A surname alone in filter mode: the keys that begin with what matched.
  EXPECT_EQ(Names("SMI", "", -1).Firsts(),
            (std::vector<std::string>{"SMITH John", "SMITH Mary", "SMITH Peter", "SMITH Robert"}));
}

TEST_F(NameSearchTest, WindowModeAndTheEdges) {
  // Typed into a given name that a neighbour (or its alternative name) shares: the window is
  // centred on it.
  TFound F = Names("SMITH", "Jo", 3);
  EXPECT_EQ(F.MatchChars, 8);
  EXPECT_EQ(F.Firsts(), (std::vector<std::string>{"SMITH John", "SMITH Mary", "SMITH Peter"}));
  // A neighbour without an alternative given name counts no given-name character: the window
  // starts two keys before the typed name.
  TFound Mary = Names("SMITH", "Mary", 3);
  EXPECT_EQ(Mary.MatchChars, 6);
  EXPECT_EQ(Mary.Firsts(), (std::vector<std::string>{"JONES Bob", "SMITH John", "SMITH Mary"}));
  // Past the end the window keeps its size.
  EXPECT_EQ(Names("ZED", "", 3).Firsts(),
            (std::vector<std::string>{"SMITH Peter", "SMITH Robert", "SMYTHE Anne"}));
  // No index in the slot: nothing, outputs untouched.
  TFound None = Names("SMITH", "", 3, Sharevault::idx5);
  EXPECT_EQ(None.MatchChars, -1);
  EXPECT_EQ(S(None.Surname), "SMITH");
}

TEST_F(NameSearchTest, AnExistingPersonIsMatchedByNameAndBirthDate) {
  auto* Born = dynamic_cast<TKVDbName*>(Book->ReadFileObjectByIndex(
      Book->SecondaryIndexStringList(Sharevault::idx1, true)->ObjectNo(1)));  // SMITH John
  ASSERT_EQ(S(Born->GivenNames()), "JOHN");
  Born->SetDateOfBirth(Platform::EncodeDate(1950, 3, 17));
  ASSERT_TRUE(Born->SaveToDb());
  const Platform::TDateTime Birth = Platform::EncodeDate(1950, 3, 17);
  auto Match = [](const char* Familiar, const char* Given, Platform::TDateTime Date) {
    return TKVDbName::ExistingMatch(Sharevault::idx1, '|', 2, "SMITH", Familiar, Given, Date);
  };
  EXPECT_TRUE(Match("", "John", Birth + 29));
  EXPECT_FALSE(Match("", "John", Birth + 30));
  EXPECT_FALSE(Match("", "John", Birth - 30));
  // An unknown date matches on the names alone.
  EXPECT_TRUE(Match("", "John", 0));
  // By the familiar name, or a later given name.
  EXPECT_TRUE(Match("Jack", "", Birth));
  EXPECT_TRUE(Match("", "Paul,John", Birth));
  EXPECT_FALSE(Match("", "Paul", Birth));
  EXPECT_FALSE(TKVDbName::ExistingMatch(Sharevault::idx1, '|', 2, "Smith", "", "John", Birth));
  Book.reset();
  EXPECT_FALSE(Match("", "John", Birth));  // no address database
}

TEST_F(NameSearchTest, FilterNameRowsKeepsOnlyMatchingKeys) {
  Tallyrack::TKVStringPtrList List;
  for (const char* Entry : {"SMITH John|x|Jack", "SMITH Mary||Molly", "JONES Jim||Jim"}) {
    List.Add(Platform::UnicodeString(AnsiString(Entry)));
  }
  TAddressDb::FilterNameRows(List, "SMITH", 2, '|', "Mo");
  ASSERT_EQ(List.Count(), 1);
  EXPECT_EQ(S(AnsiString(List.Get(0))), "SMITH Mary||Molly");
  TAddressDb::FilterNameRows(List, "SMITH", -1, '|', "Mo");
  EXPECT_EQ(List.Count(), 0);
}

}  // namespace
