/*
 * Checks the control object's stored form in memory, with no database behind it: the exact bytes
 * Store writes, a round trip through Load, and what Load keeps from a wrong or shortened form.
 * StoredForm and LoadForm turn an object into a byte string and back, so a test can compare, alter
 * or cut the form in between. The class index that the database writes is absent here, so offsets
 * are 2 less than in the header's layout.
 */
#include "Sharevault/TRemDbControlObj.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Platform/TMemoryStream.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace Sharevault {
namespace {

using SharevaultTesting::B;
using SharevaultTesting::S;

class ControlObjectForm : public SharevaultTesting::SharevaultTest {};

// The size is passed explicitly because the form holds zero bytes, at which a C string would end.
std::string ControlFormBytes(Platform::TMemoryStream& M) {
  return std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<std::size_t>(M.Size()));
}

std::string StoredForm(TRemDbControlObj& Object) {
  Platform::TMemoryStream M;
  Object.Store(M);
  return ControlFormBytes(M);
}

void LoadForm(TRemDbControlObj& Object, const std::string& Form) {
  Platform::TMemoryStream M;
  M.WriteBuffer(Form.data(), static_cast<std::int64_t>(Form.size()));
  // Writing leaves the position at the end, and Load reads from the current position, so it has to
  // go back to 0.
  M.SetPosition(0);
  Object.Load(M);
}

TEST_F(ControlObjectForm, StoresEveryFieldInItsOrderByteForByte) {
  TRemDbControlObj Object(nullptr, nullptr);
  Object.FWholeDbLockTimeOut = 2.5;  // 00 00 00 00 00 00 04 40
  Object.FWholeDbLockIndex = 2147483647;
  Object.FDbFilename = "a.VDB";
  Object.FIndexLockArray = {7};
  Object.FIndexLockTimeoutArray = {1.0};  // 00 00 00 00 00 00 F0 3F
  Object.FRegisterListSaved->Add(u"TRemDbControlObj");
  Object.FRegisterListSaved->Add(u"X");

  const std::string Expected =
      B({0x8C, 0x55}) +                                                  // data version 21900
      B({0x45, 0x13, 0xCD, 0xAB}) +                                      // control flag
      B({0x01, 0, 0, 0}) +                                               // form version
      B({0, 0, 0, 0, 0, 0, 0x04, 0x40}) +                                // time-out
      B({0xFF, 0xFF, 0xFF, 0x7F}) +                                      // holder
      B({0x70, 0x2B, 5, 0, 0, 0}) + "a.VDB" +                            // data-file name
      B({0x72, 0x2B, 1, 0, 7, 0, 0, 0, 0x68, 0x2B}) +                    // lock array
      B({0x72, 0x2B, 1, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x68, 0x2B}) +  // time-out array
      B({0x73, 0x2B, 2, 0}) +                                            // saved list
      B({0x70, 0x2B, 16, 0, 0, 0}) + "TRemDbControlObj" + B({0, 0, 0, 0}) +
      B({0x70, 0x2B, 1, 0, 0, 0}) + "X" + B({0, 0, 0, 0}) + B({0x6A, 0x2B});
  EXPECT_EQ(StoredForm(Object), Expected);
  EXPECT_TRUE(Object.FCameFromDb);

  TRemDbControlObj Empty(nullptr, nullptr);
  // With no database to copy names from, the empty saved list stays empty; the arrays and the list
  // still write their record words around a count of 0.
  EXPECT_EQ(StoredForm(Empty),
            B({0x8C, 0x55, 0x45, 0x13, 0xCD, 0xAB, 1, 0, 0, 0}) + std::string(8, '\0') +
                B({0,    0,    0,    0, 0x70, 0x2B, 0,    0,    0,    0, 0x72, 0x2B, 0,   0, 0x68,
                   0x2B, 0x72, 0x2B, 0, 0,    0x68, 0x2B, 0x73, 0x2B, 0, 0,    0x6A, 0x2B}));
}

TEST_F(ControlObjectForm, LoadsWhatItStored) {
  TRemDbControlObj Object(nullptr, nullptr);
  Object.FWholeDbLockTimeOut = 46000.25;
  Object.FWholeDbLockIndex = 12;
  Object.FDbFilename = "/x/db.VDB";
  Object.FIndexLockArray = {1, -2};
  Object.FIndexLockTimeoutArray = {3.5};
  Object.FRegisterListSaved->Add(u"A");
  const std::string Form = StoredForm(Object);

  TRemDbControlObj Read(nullptr, nullptr);
  // Load clears the saved list before reading into it, so this entry must be gone and the count 1,
  // not 2.
  Read.FRegisterListSaved->Add(u"stale");
  LoadForm(Read, Form);
  EXPECT_TRUE(Read.FCameFromDb);
  EXPECT_EQ(Read.FWholeDbLockTimeOut, 46000.25);
  EXPECT_EQ(Read.FWholeDbLockIndex, 12);
  EXPECT_EQ(S(Read.FDbFilename), "/x/db.VDB");
  EXPECT_EQ(Read.FIndexLockArray, (Keepsake::TStrmArrayOfIntegers{1, -2}));
  EXPECT_EQ(Read.FIndexLockTimeoutArray, (Keepsake::TStrmArrayOfDateTime{3.5}));
  ASSERT_EQ(Read.FRegisterListSaved->Count(), 1);
  EXPECT_EQ(Read.FRegisterListSaved->Get(0), u"A");
}

TEST_F(ControlObjectForm, AFormThatIsNotAControlObjectLeavesItsFieldsUnread) {
  TRemDbControlObj Object(nullptr, nullptr);
  Object.FWholeDbLockIndex = 12;
  Object.FDbFilename = "f";
  const std::string Good = StoredForm(Object);

  std::string WrongFlag = Good;
  // Offset 2 is the flag's lowest byte, after the 2-byte data version: 0xABCD1345 becomes
  // 0xABCD1346.
  WrongFlag[2] = 0x46;
  const struct {
    const char* Name;
    std::string Form;
    bool CameFromDb;
    std::int32_t Holder;
    const char* File;
  } Cases[] = {
      {"wrong flag", WrongFlag, false, 99, "keep"},
      {"ends before the flag", Good.substr(0, 4), false, 99, "keep"},
      // Cut in the name: what was read before it stands.
      {"ends inside the name", Good.substr(0, 28), true, 12, "keep"},
  };
  // Length 4 holds the data version and half the flag. Length 28 is 2 + 4 + 4 + 8 + 4 bytes
  // through the holder, plus the 6-byte head of the name record, so the name's one character is
  // missing: that read throws inside Load, which keeps holder 12 and never assigns the name.
  for (const auto& Case : Cases) {
    TRemDbControlObj Read(nullptr, nullptr);
    Read.FWholeDbLockIndex = 99;
    Read.FDbFilename = "keep";
    LoadForm(Read, Case.Form);
    EXPECT_EQ(Read.FCameFromDb, Case.CameFromDb) << Case.Name;
    EXPECT_EQ(Read.FWholeDbLockIndex, Case.Holder) << Case.Name;
    EXPECT_EQ(S(Read.FDbFilename), Case.File) << Case.Name;
  }
}

}  // namespace
}  // namespace Sharevault
