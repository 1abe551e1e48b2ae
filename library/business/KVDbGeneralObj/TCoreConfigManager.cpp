// The configuration manager: its stored form (drawn in TCoreConfigManager.h), its user lists
// and the lists of alternative values.

#include "KVDbGeneralObj/TCoreConfigManager.h"

#include <span>
#include <string>
#include <vector>

#include "KVDbGeneralObj/UserNameCoding.h"
#include "Keepsake/StreamIO.h"
#include "KvDbGeneralBaseObjs/DbMessageDlg.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace KVDbGeneralObj {

namespace {

// The data versions ABOVE which the later fields are stored.
constexpr std::uint16_t FlagsAfter = 20502;
constexpr std::uint16_t LevelAfter = 20603;
constexpr std::uint16_t ReservedAfter = 20703;
constexpr std::uint16_t RemoteAfter = 20800;
// These bounds are exclusive: a record of version 20806 lacks the alternative values, one of 20807
// has them.
constexpr std::uint16_t AltValuesAfter = 20806;

// The first element of an empty array must not be addressed, hence the separate case. The span
// only points into Array, which has to outlive it.
std::span<const AnsiString> Items(const Rowmill::TArrayOfAnsiStrings& Array) {
  return Array.Length() == 0 ? std::span<const AnsiString>()
                             : std::span<const AnsiString>(&Array[0], Array.Length());
}

Rowmill::TArrayOfAnsiStrings ToArray(const Keepsake::TStrmArrayOfStrings& Read) {
  std::vector<AnsiString> Out(Read.begin(), Read.end());
  return Rowmill::TArrayOfAnsiStrings(std::move(Out));
}

// Builds separate storage, so that replacing an element in one array does not show in the other.
Rowmill::TArrayOfAnsiStrings CopyOf(const Rowmill::TArrayOfAnsiStrings& Array) {
  std::vector<AnsiString> Out;
  for (int I = 0; I < Array.Length(); ++I) Out.push_back(Array[I]);
  return Rowmill::TArrayOfAnsiStrings(std::move(Out));
}

}  // namespace

// The flags and the software level start with this program's own values; Load replaces the level
// only for records above version 20603.
TCoreConfigManager::TCoreConfigManager(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
    : TKvDbBase(IntOwnerList, IntOwner),
      FConfigFlags(DefaultConfigFlags),
      FLastMandatorySoftware(KvDbGeneralBaseObjs::MandatorySoftwareLevel()) {}

TCoreConfigManager::~TCoreConfigManager() = default;

// The list is made on demand, so Store can write an empty one. ResetBeforeReload frees it, so the
// reference must not be kept across a reload.
Tallyrack::TKVStringPtrList& TCoreConfigManager::StoredUserList() {
  if (!FUserNamePasswordList)
    FUserNamePasswordList = std::make_unique<Tallyrack::TKVStringPtrList>();
  return *FUserNamePasswordList;
}

// Every field is written whatever version was read, in the order in which Load reads them.
void TCoreConfigManager::Store(Platform::TStream& S) {
  TKvDbBase::Store(S);
  WriteStrmListAsIntegers(S, &StoredUserList());
  Keepsake::WriteInt32(S, static_cast<std::int32_t>(FConfigFlags));
  Keepsake::WriteWord(S, FLastMandatorySoftware);
  for (const AnsiString& Reserved : FReserved) WriteStrmString(S, Reserved);
  WriteStrmString(S, FDbFileFrmRemote);
  WriteStrmString(S, FRemoteDbServerName);
  Keepsake::WriteInt32(S, FRemoteDbServerPort);
  WriteStrmStringArray(S, Items(AddressAltType1TypeArray));
  WriteStrmStringArray(S, Items(AddressAltType2TypeArray));
  WriteStrmString(S, AddressAlt1LabelValue);
  WriteStrmString(S, AddressAlt2LabelValue);
}

void TCoreConfigManager::Load(Platform::TStream& S) {
  TKvDbBase::Load(S);
  ReadStrmListAsIntegers(S, &StoredUserList());
  DropUserNameList();
  const std::uint16_t V = Version();
  FConfigFlags =
      V > FlagsAfter ? static_cast<std::uint32_t>(Keepsake::ReadInt32(S)) : DefaultConfigFlags;
  if (V > LevelAfter) {
    FLastMandatorySoftware = Keepsake::ReadWord(S);
    Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
    // A program at 20800 is refused by a record whose level is 20806, while an equal level passes.
    // The error leaves Load half done, with the later fields unread. Without a database there is
    // no check.
    if (Db != nullptr && Db->CurrentDbVersion() < FLastMandatorySoftware) {
      throw Platform::Exception(
          "This current software DB version(" + std::to_string(Db->CurrentDbVersion()) +
          ") is not valid for the database." +
          "Last Mandatory Software::" + std::to_string(FLastMandatorySoftware));
    }
  }
  if (V > ReservedAfter) {
    // These texts must be read to bring the stream to the remote fields behind them.
    for (AnsiString& Reserved : FReserved) Reserved = ReadStrmAnsiString(S);
  }
  if (V > RemoteAfter) {
    FDbFileFrmRemote = ReadStrmAnsiString(S);
    FRemoteDbServerName = ReadStrmAnsiString(S);
    FRemoteDbServerPort = Keepsake::ReadInt32(S);
  }
  if (V > AltValuesAfter) {
    Keepsake::TStrmArrayOfStrings First;
    Keepsake::TStrmArrayOfStrings Second;
    // Both arrays come before both labels, as Store writes them.
    ReadStrmStringArray(S, First);
    ReadStrmStringArray(S, Second);
    AddressAltType1TypeArray = ToArray(First);
    AddressAltType2TypeArray = ToArray(Second);
    AddressAlt1LabelValue = ReadStrmAnsiString(S);
    AddressAlt2LabelValue = ReadStrmAnsiString(S);
  } else if (V > RemoteAfter) {
    // Versions 20801 to 20806 get these fixed labels. Up to 20800 the labels keep the values they
    // had.
    AddressAlt1LabelValue = "Accommodation Type";
    AddressAlt2LabelValue = "Accommodation Status";
  }
}

// Only the two user lists are freed; flags, remote settings and alternative values stay until Load
// overwrites them.
void TCoreConfigManager::ResetBeforeReload() {
  TKvDbBase::ResetBeforeReload();
  FUserNameList.reset();
  FUserNamePasswordList.reset();
}

std::unique_ptr<TKVConfigBaseObj> TCoreConfigManager::NewConfigBaseObj() {
  return std::make_unique<TKVConfigBaseObj>(nullptr, nullptr);
}

Rowmill::TArrayOfAnsiStrings TCoreConfigManager::DbConfigArray() const {
  return Rowmill::TArrayOfAnsiStrings{"Log Errors"};
}

// Takes over just the alternative values and their labels. Users, flags, software level and remote
// settings remain this object's own.
void TCoreConfigManager::Assign(const TCoreConfigManager& ATemplateConfiguration) {
  AddressAltType1TypeArray = CopyOf(ATemplateConfiguration.AddressAltType1TypeArray);
  AddressAltType2TypeArray = CopyOf(ATemplateConfiguration.AddressAltType2TypeArray);
  AddressAlt1LabelValue = ATemplateConfiguration.AddressAlt1LabelValue;
  AddressAlt2LabelValue = ATemplateConfiguration.AddressAlt2LabelValue;
}

// The log-in must be tested before the user's record is touched; without one the answer is 0, so
// no privilege bit is set.
std::uint32_t TCoreConfigManager::CurrentPrivilages() const {
  return ValidLogIn() ? FCurrentUserConfig->Privilages() : 0;
}

AnsiString TCoreConfigManager::CurrentUserName() const {
  return ValidLogIn() ? FCurrentUserConfig->Username() : AnsiString("No Log In");
}

// Each call frees the list answered by the call before, so a caller must not keep the pointer. The
// manager owns it.
Platform::TStrings* TCoreConfigManager::ArrayAsStrings(const Rowmill::TArrayOfAnsiStrings& AArray,
                                                       bool AFilterFlagged) {
  FTempArrayList = std::make_unique<Tallyrack::TKVStringPtrList>();
  for (int I = 0; I < AArray.Length(); ++I) {
    if (AFilterFlagged && !ConfigEntryIsActive(AArray[I])) continue;
    // The value is the position in AArray, not in the list: if the second of three entries is
    // filtered out, the others carry 0 and 2 and still lead back to their array elements.
    FTempArrayList->AddObject(AArray[I], Tallyrack::TKVItemValue::FromInteger(I));
  }
  return FTempArrayList.get();
}

}  // namespace KVDbGeneralObj
