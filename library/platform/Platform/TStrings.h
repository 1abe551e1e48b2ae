#pragma once
// TStrings: the abstract list of UTF-16 strings, each with an object reference beside it.
// Descendants supply the storage (Get, GetCount, Insert, Delete, Clear) and may override any
// other operation; everything here is written in terms of the virtual operations, so a
// descendant with storage of its own (and no object slot) gets the rest for free.
//
// The list never owns the objects beside its strings unless a descendant says otherwise.
// Not thread-safe. Violations raise EStringListError through Error with the texts below.

#include "Platform/PlatformText.h"
#include "Platform/TObject.h"

namespace Platform {

class TStream;

inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SSortedListError = "Operation not allowed on sorted list";
inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";

class TStrings : public TObject {
  KV_CLASS(TStrings, TObject)

 public:
  TStrings() = default;
  ~TStrings() override = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  // Storage: what every descendant provides.
  virtual UnicodeString Get(int Index) const = 0;
  virtual int GetCount() const = 0;
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  virtual void Insert(int Index, const UnicodeString& S) = 0;

  // The object beside item Index; this base keeps none, so it gives nullptr and PutObject
  // does nothing.
  virtual TObject* GetObject(int Index) const;
  virtual void PutObject(int Index, TObject* AObject);
  // Replaces the string of item Index, keeping its object.
  virtual void Put(int Index, const UnicodeString& S);
  virtual int GetCapacity() const;
  virtual void SetCapacity(int NewCapacity);

  // The list's comparison rule; this base compares case-free (ASCII folding).
  virtual int CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const;

  // Appends S (and AObject) and returns the new item's index. AddObject is Add, then
  // PutObject at the index Add returned.
  virtual int Add(const UnicodeString& S);
  virtual int AddObject(const UnicodeString& S, TObject* AObject);
  virtual void InsertObject(int Index, const UnicodeString& S, TObject* AObject);
  // Adds every string of Strings with its object through AddObject, inside one update.
  virtual void AddStrings(const TStrings& Strings);
  // Makes this list a copy of Source: inside one update, Clear, then AddStrings(Source).
  virtual void Assign(const TStrings& Source);
  virtual void Exchange(int Index1, int Index2);
  // Takes item CurIndex out and inserts it with its object at NewIndex.
  virtual void Move(int CurIndex, int NewIndex);

  // First item whose string CompareStrings finds equal to S; -1 when none.
  virtual int IndexOf(const UnicodeString& S) const;
  // First item of the form Name=Value whose name part equals Name; -1 when none.
  virtual int IndexOfName(const UnicodeString& Name) const;
  virtual int IndexOfObject(TObject* AObject) const;

  // Every string followed by sLineBreak.
  virtual UnicodeString GetTextStr() const;
  // Replaces the items by the lines of Value; CR, LF and CR LF each end a line, and a last
  // line without a line end counts too.
  virtual void SetTextStr(const UnicodeString& Value);

  // Writes GetTextStr as UTF-8, without a byte-order mark, at the stream's position.
  void SaveToStream(TStream& Stream) const;
  // Creates (or empties) FileName and saves into it; raises the errors of TFileStream.
  void SaveToFile(const UnicodeString& FileName) const;
  // Replaces the items by the lines (SetTextStr) of the rest of Stream: UTF-8, a leading
  // UTF-8 byte-order mark skipped, or UTF-16 little-endian after its byte-order mark.
  void LoadFromStream(TStream& Stream);
  void LoadFromFile(const UnicodeString& FileName);

  // Nested update brackets; SetUpdateState(true) on the first BeginUpdate and
  // SetUpdateState(false) on the matching last EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  int Count() const { return GetCount(); }
  UnicodeString Strings(int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  UnicodeString Text() const { return GetTextStr(); }
  void SetText(const UnicodeString& Value) { SetTextStr(Value); }

  // Raises EStringListError with Msg, its "%d" (if any) replaced by Data.
  [[noreturn]] static void Error(const char* Msg, int Data);

 protected:
  virtual void SetUpdateState(bool Updating);

 private:
  int FUpdateCount = 0;
};

}  // namespace Platform
