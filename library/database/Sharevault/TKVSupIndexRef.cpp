// A supplementary index: construction, the key list, lookups and the cursor.

#include "Sharevault/TKVSupIndexRef.h"

#include "Platform/FileServices.h"
#include "Platform/TStringList.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

Platform::UnicodeString KeyListText(const AnsiString& Key) {
  const std::string_view Bytes = Key.View();
  Platform::UnicodeString Text(Bytes.size(), u'\0');
  for (std::size_t I = 0; I < Bytes.size(); ++I) {
    Text[I] = static_cast<char16_t>(static_cast<unsigned char>(Bytes[I]));
  }
  return Text;
}

AnsiString KeyFromListText(const Platform::UnicodeString& Text) {
  std::string Bytes(Text.size(), '\0');
  for (std::size_t I = 0; I < Text.size(); ++I) Bytes[I] = static_cast<char>(Text[I] & 0xFF);
  return AnsiString(std::string_view(Bytes));
}

TKVSupIndexKeyList::TKVSupIndexKeyList() {
  SetActiveType(Tallyrack::SplIntegers);
  SetDuplicates(Platform::dupAccept);
  SetCaseSensitive(false);
  SetSorted(true);
}

int TKVSupIndexKeyList::AddKey(const AnsiString& Key, std::int32_t ObjectNo) {
  return AddObject(KeyListText(Key), Tallyrack::TKVItemValue::FromInteger(ObjectNo));
}

int TKVSupIndexKeyList::AppendKey(const AnsiString& Key, std::int32_t ObjectNo) {
  const Platform::UnicodeString Text = KeyListText(Key);
  // A file is written in list order, so its keys arrive sorted: try the end first.
  int Index = GetCount();
  if (Index > 0 && CompareStrings(Get(Index - 1), Text) > 0) {
    int Low = 0;
    int High = Index;  // the first key above Text lies in [Low, High]
    while (Low < High) {
      const int Mid = Low + (High - Low) / 2;
      if (CompareStrings(Get(Mid), Text) <= 0) {
        Low = Mid + 1;
      } else {
        High = Mid;
      }
    }
    Index = Low;
  }
  InsertItem(Index, Text, Tallyrack::TKVItemValue::FromInteger(ObjectNo));
  return Index;
}

TKVSupIndexRef::TKVSupIndexRef(TDBIndexProc AIndexFunction, TIndexRef AIndexRef,
                               TKVMultiUserDBObjectFile* MainFile)
    : FDb(MainFile), FIndexFunction(std::move(AIndexFunction)), FIndexRef(AIndexRef) {
  if (FDb != nullptr) {
    FSupFileName = FDb->SupIndexFileName(AIndexRef);
  } else {
    // A name given by the second constructor takes the slot's extension; no name at all
    // leaves the bare extension, which counts as no file.
    FSupFileName = FromPlatformName(
        Platform::ChangeFileExt(ToPlatformName(FSupFileName), ToPlatformName(IndexExtention())));
  }
}

TKVSupIndexRef::TKVSupIndexRef(TIndexRef AIndexRef, const AnsiString& FileName)
    : FIndexRef(AIndexRef), FSupFileName(FileName) {
  FSupFileName = FromPlatformName(
      Platform::ChangeFileExt(ToPlatformName(FSupFileName), ToPlatformName(IndexExtention())));
}

TKVSupIndexRef::~TKVSupIndexRef() = default;

AnsiString TKVSupIndexRef::IndexExtention() const {
  return TKVMultiUserDBObjectFile::IndexExtentionClass(FIndexRef);
}

Platform::TCriticalSection& TKVSupIndexRef::ReloadLock() {
  if (!FReloadLock) FReloadLock = std::make_unique<Platform::TCriticalSection>();
  return *FReloadLock;
}

TKVSupIndexKeyList* TKVSupIndexRef::CurrentList() {
  if (!FCurrentList) FCurrentList = std::make_unique<TKVSupIndexKeyList>();
  return FCurrentList.get();
}

TKVSupIndexKeyList* TKVSupIndexRef::IndexList() {
  if (!FCurrentList) LoadFromFile(nullptr);
  return CurrentList();
}

void TKVSupIndexRef::DropIndexData() {
  FCurrentList.reset();
  FLastFileDate = 0;
  FLastFileStamp.reset();
  FLoadFailed = false;
}

void TKVSupIndexRef::DoEncryptionIfRequired(AnsiString& Key, int Length, bool Decrypt) {
  if (FDb != nullptr && FDb->Encrypted()) {
    FDb->DoIndexStrgEncryptionIfRequired(Key, Length, FIndexRef, Decrypt);
  }
}

void TKVSupIndexRef::LogMessage(const AnsiString& Text) const {
  if (FDb != nullptr) FDb->LogAMessage(Text);
}

// ---- Lookups ----------------------------------------------------------------------------

std::int32_t TKVSupIndexRef::FindFirstExact(const AnsiString& Key) {
  if (!FCurrentList) return -1;
  int Index = 0;
  const bool Found = FCurrentList->Find(KeyListText(Key), Index);
  FLastLocalIndx = Index;
  return Found ? FCurrentList->ObjectNo(Index) : -1;
}

std::int32_t TKVSupIndexRef::BestFit(const AnsiString& Key) {
  if (!FCurrentList || FCurrentList->GetCount() == 0) return 0;
  int Index = 0;
  FCurrentList->Find(KeyListText(Key), Index);
  if (Index >= FCurrentList->GetCount()) Index = FCurrentList->GetCount() - 1;
  FLastLocalIndx = Index;
  return FCurrentList->ObjectNo(Index);
}

// The cursor may stand one past the last entry (the insertion point of a key above every
// key), so that the step back gives the last entry; it never stands further out than that,
// even after the list shrank under it.
std::int32_t TKVSupIndexRef::GetNextIndex() {
  TKVSupIndexKeyList* List = IndexList();
  if (FLastLocalIndx >= List->GetCount() - 1) return 0;
  if (FLastLocalIndx < -1) FLastLocalIndx = -1;
  ++FLastLocalIndx;
  return List->ObjectNo(FLastLocalIndx);
}

std::int32_t TKVSupIndexRef::GetPreviousIndex() {
  TKVSupIndexKeyList* List = IndexList();
  if (FLastLocalIndx <= 0) {
    FLastLocalIndx = -1;
    return 0;
  }
  if (FLastLocalIndx > List->GetCount()) FLastLocalIndx = List->GetCount();
  --FLastLocalIndx;
  if (FLastLocalIndx < 0) return 0;
  return List->ObjectNo(FLastLocalIndx);
}

std::int32_t TKVSupIndexRef::SetCurrenTIndex(int Position) {
  TKVSupIndexKeyList* List = CurrentList();
  if (Position < 0 || Position >= List->GetCount()) Position = List->GetCount() - 1;
  FLastLocalIndx = Position;
  return Position < 0 ? 0 : List->ObjectNo(Position);
}

}  // namespace Sharevault
