/*
 * Builds the general list operations out of the virtual storage calls, so a descendant need only
 * supply storage. Adding goes through Add or AddObject, loading decodes bytes and hands the text
 * to SetTextStr, and saving encodes GetTextStr. Operations that make several changes wrap them in
 * BeginUpdate and EndUpdate, and their catch blocks close the bracket before rethrowing, so
 * FUpdateCount stays balanced when a descendant raises. Brackets nest, and SetUpdateState hears
 * only of the outermost pair.
 */
#include "Platform/TStrings.h"

#include <algorithm>
#include <string>

#include "Platform/Exception.h"
#include "Platform/TFileStream.h"
#include "Platform/TStream.h"

namespace Platform {

void TStrings::Error(const char* Msg, int Data) {
  // Only the first "%d" is replaced; a message without one is raised as it stands.
  std::string Text(Msg);
  const std::size_t At = Text.find("%d");
  if (At != std::string::npos) Text.replace(At, 2, std::to_string(Data));
  throw EStringListError(Text);
}

TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::PutObject(int, TObject*) {}

void TStrings::Put(int Index, const UnicodeString& S) {
  // Read first, because the object slot goes away with the deleted item.
  TObject* const Object = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, Object);
}

int TStrings::GetCapacity() const { return GetCount(); }

void TStrings::SetCapacity(int) {}

int TStrings::CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const {
  return CompareText(S1, S2);
}

int TStrings::Add(const UnicodeString& S) {
  const int Index = GetCount();
  Insert(Index, S);
  return Index;
}

int TStrings::AddObject(const UnicodeString& S, TObject* AObject) {
  // A descendant that places items itself must return the real index from Add, since the object
  // goes to whatever index comes back.
  const int Index = Add(S);
  PutObject(Index, AObject);
  return Index;
}

void TStrings::InsertObject(int Index, const UnicodeString& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::AddStrings(const TStrings& Strings) {
  // Read the count once: adding a list to itself doubles it instead of running forever.
  const int N = Strings.GetCount();
  BeginUpdate();
  try {
    for (int I = 0; I < N; ++I) AddObject(Strings.Get(I), Strings.GetObject(I));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(const TStrings& Source) {
  // Clear would empty Source before it was copied.
  if (&Source == this) return;
  BeginUpdate();
  try {
    Clear();
    AddStrings(Source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Exchange(int Index1, int Index2) {
  if (Index1 == Index2) return;
  // Both items are read before anything changes, and before BeginUpdate, so a Get that raises on a
  // bad index leaves no bracket open.
  const UnicodeString S1 = Get(Index1);
  TObject* const O1 = GetObject(Index1);
  const UnicodeString S2 = Get(Index2);
  TObject* const O2 = GetObject(Index2);
  BeginUpdate();
  try {
    Put(Index1, S2);
    // Put keeps the object already at the index, so the object has to be exchanged separately.
    PutObject(Index1, O2);
    Put(Index2, S1);
    PutObject(Index2, O1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  // Checked here because the insert position below is derived from NewIndex; CurIndex is left to
  // Get.
  if (NewIndex < 0 || NewIndex >= GetCount()) Error(SListIndexError, NewIndex);
  const UnicodeString S = Get(CurIndex);
  TObject* const Object = GetObject(CurIndex);
  // The copy goes in before the original comes out: a list that refuses the insert (a
  // sorted one) raises while it still holds the item, so nothing is lost.
  const int InsertAt = NewIndex > CurIndex ? NewIndex + 1 : NewIndex;
  // With a, b, c, Move(0, 2) inserts at 3 and deletes 0, giving b, c, a. Move(2, 0) inserts at 0,
  // which pushes the original from 2 to 3, and deletes it there.
  const int OldAt = NewIndex > CurIndex ? CurIndex : CurIndex + 1;
  BeginUpdate();
  try {
    InsertObject(InsertAt, S, Object);
    // The new item now holds the object; clearing the old slot keeps the Delete of an owning list
    // from freeing it.
    PutObject(OldAt, nullptr);
    Delete(OldAt);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TStrings::IndexOf(const UnicodeString& S) const {
  for (int I = 0; I < GetCount(); ++I) {
    if (CompareStrings(Get(I), S) == 0) return I;
  }
  return -1;
}

int TStrings::IndexOfName(const UnicodeString& Name) const {
  for (int I = 0; I < GetCount(); ++I) {
    const UnicodeString S = Get(I);
    const std::size_t Equals = S.find(u'=');
    // The name ends at the first '=', so "a=b=c" has the name "a"; an item without '=' is passed
    // over even if its whole text equals Name.
    if (Equals != UnicodeString::npos && CompareStrings(S.substr(0, Equals), Name) == 0) return I;
  }
  return -1;
}

// Searching for nullptr finds the first item without an object.
int TStrings::IndexOfObject(TObject* AObject) const {
  for (int I = 0; I < GetCount(); ++I) {
    if (GetObject(I) == AObject) return I;
  }
  return -1;
}

UnicodeString TStrings::GetTextStr() const {
  UnicodeString Result;
  for (int I = 0; I < GetCount(); ++I) {
    Result += Get(I);
    Result += sLineBreak;
  }
  return Result;
}

void TStrings::SetTextStr(const UnicodeString& Value) {
  BeginUpdate();
  try {
    Clear();
    std::size_t Start = 0;
    // Text that ends in a line end adds no empty item after it: "a\n" gives one item, "\n" one
    // empty item and empty text none.
    while (Start < Value.size()) {
      std::size_t End = Start;
      while (End < Value.size() && Value[End] != u'\r' && Value[End] != u'\n') ++End;
      Add(Value.substr(Start, End - Start));
      // CR is tested before LF, so CR LF is consumed as one line end while LF CR counts as two.
      if (End < Value.size() && Value[End] == u'\r') ++End;
      if (End < Value.size() && Value[End] == u'\n') ++End;
      Start = End;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::SaveToStream(TStream& Stream) const {
  const std::string Bytes = UnicodeToUtf8(GetTextStr());
  Stream.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
}

void TStrings::SaveToFile(const UnicodeString& FileName) const {
  TFileStream File(FileName, fmCreate);
  SaveToStream(File);
}

void TStrings::LoadFromStream(TStream& Stream) {
  const std::int64_t Count = Stream.Size() - Stream.Position();
  // A position past the end gives a negative count, which the cast would turn into a huge size.
  // The bytes are read and decoded before SetTextStr clears the list, so an exception up to then
  // leaves the items alone.
  std::string Bytes(static_cast<std::size_t>(std::max<std::int64_t>(Count, 0)), '\0');
  Stream.ReadBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  if (Bytes.size() >= 2 && Bytes[0] == '\xFF' && Bytes[1] == '\xFE') {
    // An odd last byte is dropped by the division.
    UnicodeString Text((Bytes.size() - 2) / 2, u'\0');
    for (std::size_t I = 0; I < Text.size(); ++I) {
      // The low byte comes first, so AC 20 becomes 0x20AC. The unsigned casts keep bytes from 0x80
      // up from being sign-extended into the high half.
      Text[I] = static_cast<char16_t>(static_cast<unsigned char>(Bytes[2 + 2 * I]) |
                                      static_cast<unsigned char>(Bytes[3 + 2 * I]) << 8);
    }
    SetTextStr(Text);
  } else if (Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    SetTextStr(Utf8ToUnicode(std::string_view(Bytes).substr(3)));
  } else {
    SetTextStr(Utf8ToUnicode(Bytes));
  }
}

void TStrings::LoadFromFile(const UnicodeString& FileName) {
  TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(File);
}

void TStrings::BeginUpdate() {
  // Called before the count rises: if a descendant raises here, the count is still 0 and no
  // EndUpdate is owed.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // A surplus EndUpdate is ignored, so the count cannot go below zero.
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

}  // namespace Platform
