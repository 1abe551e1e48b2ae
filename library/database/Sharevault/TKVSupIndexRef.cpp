// A supplementary index: construction, the key list, lookups and the cursor.

#include "Sharevault/TKVSupIndexRef.h"

#include <atomic>
#include <string_view>
#include <utility>

#include "Platform/FileServices.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

namespace {
std::atomic<std::uint64_t> EntriesPassed{0};
}  // namespace

std::uint64_t KeyListEntriesPassed() { return EntriesPassed.load(std::memory_order_relaxed); }

void CountKeyListEntriesPassed(std::uint64_t Entries) noexcept {
  EntriesPassed.fetch_add(Entries, std::memory_order_relaxed);
}

Platform::UnicodeString KeyListText(const AnsiString& Key) { return KeyListText(Key.View()); }

Platform::UnicodeString KeyListText(std::string_view Bytes) {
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
  return AppendText(KeyListText(Key), ObjectNo);
}

int TKVSupIndexKeyList::AppendText(Platform::UnicodeString Text, std::int32_t ObjectNo) {
  // The keys of the list are compared where they stand, without a copy of each.
  const auto KeyAt = [this](int I) -> const Platform::UnicodeString& {
    return *StringInSlot(SlotOf(I));
  };
  // A file is written in list order, so its keys arrive sorted: try the end first.
  int Index = GetCount();
  if (Index > 0 && CompareStrings(KeyAt(Index - 1), Text) > 0) {
    int Low = 0;
    int High = Index;  // the first key above Text lies in [Low, High]
    while (Low < High) {
      const int Mid = Low + (High - Low) / 2;
      if (CompareStrings(KeyAt(Mid), Text) <= 0) {
        Low = Mid + 1;
      } else {
        High = Mid;
      }
    }
    Index = Low;
  }
  InsertMovedItem(Index, std::move(Text), Tallyrack::TKVItemValue::FromInteger(ObjectNo));
  return Index;
}

int TKVSupIndexKeyList::PositionOfEntry(std::uint32_t Id) const {
  const Platform::UnicodeString* Text = StringInSlot(Id);
  int At = 0;
  if (Text == nullptr || !Find(*Text, At)) return -1;
  // From the first entry of the key on among the entries equal to it.
  for (; At < GetCount(); ++At) {
    const std::uint32_t Slot = SlotOf(At);
    if (Slot == Id) return At;
    if (CompareStrings(*StringInSlot(Slot), *Text) != 0) break;
  }
  return -1;
}

std::shared_ptr<TKVSupIndexKeyList> TKVSupIndexKeyList::Clone() const {
  auto Copy = std::make_shared<TKVSupIndexKeyList>();
  CountKeyListEntriesPassed(static_cast<std::uint64_t>(GetCount()));
  Copy->SetCapacity(GetCount());
  // The entries are in order already: each goes in at the end, without a search.
  for (int I = 0; I < GetCount(); ++I) Copy->InsertItem(I, Get(I), GetItemPointer(I));
  return Copy;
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

TKVSupIndexKeyList& TKVSupIndexRef::OwnList() {
  if (!FCurrentList) {
    FCurrentList = std::make_shared<TKVSupIndexKeyList>();
  } else if (FCurrentList.use_count() > 1) {
    // A snapshot holds this list: the change goes to a copy, which replaces it. Snapshots are
    // only taken under the reload lock, which the caller holds, so the count cannot rise now.
    // The copy's entries have ids of their own.
    FCurrentList = FCurrentList->Clone();
    FEntryIdState = TEntryIds::Unknown;
  }
  // A bulk update's keys kept apart join the list before anything else uses it.
  if (!FBulkAppends.empty()) MergeBulkAppends();
  return *FCurrentList;
}

TKVSupIndexKeyListSnapshot TKVSupIndexRef::CurrentList() {
  const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
  if (!FCurrentList) FCurrentList = std::make_shared<TKVSupIndexKeyList>();
  if (!FBulkAppends.empty()) MergeBulkAppends();
  return FCurrentList;
}

bool TKVSupIndexRef::ListLoaded() const {
  const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
  return FCurrentList != nullptr;
}

TKVSupIndexKeyListSnapshot TKVSupIndexRef::IndexList() {
  if (!ListLoaded()) LoadFromFile(nullptr);
  ReplayRecordedSaves();
  return CurrentList();
}

void TKVSupIndexRef::ReplaceList(std::shared_ptr<TKVSupIndexKeyList> List) {
  const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
  FCurrentList = std::move(List);
  ForgetListCopies();
}

void TKVSupIndexRef::DropIndexData() {
  ReplaceList(nullptr);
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

// The lookups are the database thread's uses of the list: each first makes again the saves a
// list put in place since has lost (ReplayRecordedSaves).
std::int32_t TKVSupIndexRef::FindFirstExact(const AnsiString& Key) {
  ReplayRecordedSaves();
  if (!ListLoaded()) return -1;
  const TKVSupIndexKeyListSnapshot List = CurrentList();
  int Index = 0;
  const bool Found = List->Find(KeyListText(Key), Index);
  FLastLocalIndx = Index;
  return Found ? List->ObjectNo(Index) : -1;
}

std::int32_t TKVSupIndexRef::BestFit(const AnsiString& Key) {
  ReplayRecordedSaves();
  if (!ListLoaded()) return 0;
  const TKVSupIndexKeyListSnapshot List = CurrentList();
  if (List->GetCount() == 0) return 0;
  int Index = 0;
  List->Find(KeyListText(Key), Index);
  if (Index >= List->GetCount()) Index = List->GetCount() - 1;
  FLastLocalIndx = Index;
  return List->ObjectNo(Index);
}

// The cursor may stand one past the last entry (the insertion point of a key above every
// key), so that the step back gives the last entry; it never stands further out than that,
// even after the list shrank under it.
std::int32_t TKVSupIndexRef::GetNextIndex() {
  const TKVSupIndexKeyListSnapshot List = IndexList();
  if (FLastLocalIndx >= List->GetCount() - 1) return 0;
  if (FLastLocalIndx < -1) FLastLocalIndx = -1;
  ++FLastLocalIndx;
  return List->ObjectNo(FLastLocalIndx);
}

std::int32_t TKVSupIndexRef::GetPreviousIndex() {
  const TKVSupIndexKeyListSnapshot List = IndexList();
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
  ReplayRecordedSaves();
  const TKVSupIndexKeyListSnapshot List = CurrentList();
  if (Position < 0 || Position >= List->GetCount()) Position = List->GetCount() - 1;
  FLastLocalIndx = Position;
  return Position < 0 ? 0 : List->ObjectNo(Position);
}

}  // namespace Sharevault
