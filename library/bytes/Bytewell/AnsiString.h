#pragma once
// AnsiString: the byte string in which this system keeps all text it stores, indexes, logs or
// sends: one byte per character, any byte value 0..255, a byte 0 inside is an ordinary byte.
//
// Buffer and sharing: the bytes live in a reference-counted array of Length + 1 bytes whose
// last byte is always 0 (so a cursor, PAnsiChar, can read it as a C string); an empty string
// has no array. Copies SHARE the array and there is no copy on write: SetData writes into the
// shared array and every copy sees it. Every operation that sets a length (SetStrLength and so
// every builder) and Delete give the string an array of its own first when it is shared.
// Call UniqueString() before editing a string whose copies must not change.
//
// Indexes are 0-based (GetData, SetData, Delete, OffsetPointer); positions of Pos and the
// free Copy (ByteText.h) are 1-based. Out-of-range indexes are no errors: reads give byte 0,
// writes do nothing.
//
// Making one: AnsiString("abc") or AnsiString S = "abc" (the bytes of a C string);
// AnsiString{65, 10, 0} (bytes); AnsiString(std::string_view(Data, Size)) (any bytes, also 0);
// AnsiString(u"text") / AnsiString(UnicodeString) (text-to-bytes rule: empty when a code unit
// is 256 or more); AnsiString(C) for a byte character (implicit), AnsiString('x') or
// AnsiString(Byte) (explicit).
// Getting bytes out: View() (std::string_view over the bytes), ToStdString(), CStr() (zero
// terminated, "" when empty), Pointer() (first byte, nullptr when empty), GetData(i) / S[i].
// To text: implicit conversion to UnicodeString (one code unit per byte), or ASString().
//
// Threads: a string and its copies are used by one thread at a time or only read.
// Throws Platform::Exception "CopyMemory Length exceeeded <n>" from the operations that copy
// through CopyMemory (UnicodeAsAnsi, RecoverFullUnicode, CopyBytesFromMemory,
// CopyBytesToMemory); stream errors pass through unchanged.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Bytewell/AnsiChar.h"
#include "Bytewell/ByteTypes.h"

namespace Platform {
class TStream;
}

namespace Bytewell {

class PAnsiChar;

// The array type of a byte string's buffer: the bytes and the trailing 0.
using TKVBytesArray = std::vector<Byte>;

class AnsiString {
 public:
  constexpr AnsiString() noexcept = default;
  // The bytes of a zero-terminated C string (a literal); nullptr gives the empty string.
  AnsiString(const char* Text);
  AnsiString(std::initializer_list<Byte> Bytes);
  // The bytes as they are, byte 0 included: the bridge from std::string and raw buffers.
  explicit AnsiString(std::string_view Bytes);
  // Text to bytes: one byte per code unit when every unit is below 256, else the empty string.
  // Explicit so that routines overloaded for byte text and UTF-16 text stay unambiguous.
  explicit AnsiString(const UnicodeString& Text);
  explicit AnsiString(const char16_t* Text) : AnsiString(UnicodeString(Text ? Text : u"")) {}
  // A one-byte string.
  AnsiString(AnsiChar C);
  template <ByteSource T>
  explicit AnsiString(T Value) : AnsiString(AnsiChar(Value)) {}
  // The cursor's bytes up to its terminator (PAnsiChar::AStrPas).
  explicit AnsiString(const PAnsiChar& P);

  // Bytes to text: one code unit per byte, of the byte's value.
  operator UnicodeString() const { return UnCompressedToUnicode(); }

  // Length and indexed access (0-based).
  int GetLength() const noexcept { return FData ? static_cast<int>(FData->size()) - 1 : 0; }
  int Length() const noexcept { return GetLength(); }
  bool IsEmpty() const noexcept { return !FData; }
  // Below 1 the string becomes empty. Otherwise keeps min(old, N) bytes, new bytes are 0.
  void SetStrLength(int N);
  AnsiChar GetData(int Index) const noexcept;
  AnsiChar operator[](int Index) const noexcept { return GetData(Index); }
  // Writes into the shared array: every copy sees the change.
  void SetData(int Index, AnsiChar C) noexcept;
  // Removes Count bytes from Index on (clipped to the end); nothing for a bad Index or Count < 1.
  void Delete(int Index, int Count);

  // UTF-16 text.
  void CompressedUnicode(const UnicodeString& Text);
  UnicodeString UnCompressedToUnicode() const;
  UnicodeString ASString() const { return UnCompressedToUnicode(); }
  void SetASString(const UnicodeString& Text) { CompressedUnicode(Text); }
  // The raw UTF-16 bytes of Text, low byte first: lossless for any text.
  void UnicodeAsAnsi(const UnicodeString& Text);
  // The inverse of UnicodeAsAnsi; an odd last byte is ignored.
  UnicodeString RecoverFullUnicode() const;

  // New strings with only the ASCII letters changed.
  AnsiString UpperCase() const;
  AnsiString LowerCase() const;
  // Gives this string an array of its own.
  void UniqueString();
  // A readable rendering of at most the first 1000 bytes for messages, e.g.
  // A[0A](^J)<A><[8A](^J)>[00][7F]. Never throws.
  UnicodeString AsStringValues() const noexcept;
  int LastChar() const noexcept { return GetLength() - 1; }
  int High() const noexcept { return GetLength() - 1; }
  static constexpr int Low() noexcept { return 0; }
  // True when empty or every byte is 0..32 or 127..160.
  bool IsBlank() const noexcept;
  // Address of the byte at Offset, nullptr outside 0..Length-1.
  Byte* OffsetPointer(int Offset) const noexcept;
  // Address of the first byte 0 inside the string, nullptr when there is none.
  Byte* AnsiLastChar() const noexcept;

  // Streams and raw memory. Offsets 0-based; where both are taken the count comes first.
  // Sets the string to the next N bytes of Stream (nullptr or N < 1: empty); returns the count.
  std::int64_t ReadBytesFrmStrm(Platform::TStream* Stream, int N);
  // Sets the string to the next line (see ByteStreams.cpp for the byte line format).
  void ReadOneLineFrmStrm(Platform::TStream& Stream);
  // Writes the bytes from Offset (Count < 1 or too big: all of them); -1 for a bad Offset.
  int WriteBytesToStrm(Platform::TStream& Stream, int Count, int Offset) const;
  // Writes the string as one line, adding LF CR unless it already ends with a line-end byte.
  int WriteLineToStream(Platform::TStream& Stream) const;
  // Sets the string to Count bytes read from Source (Count < 1: empty, and then raises for < 0).
  void CopyBytesFromMemory(const void* Source, int Count);
  // Copies the bytes from Offset (Count < 1 or too big: all) to Dest; -1 for a bad Offset.
  int CopyBytesToMemory(void* Dest, int Count, int Offset) const;

  // Bridges for tests and the platform seam.
  std::string_view View() const noexcept;
  std::string ToStdString() const { return std::string(View()); }
  const char* CStr() const noexcept;
  Byte* Pointer() const noexcept { return FData ? FData->data() : nullptr; }

  // Joins: left bytes, then right bytes. Joins with UTF-16 text take the low 8 bits of every
  // code unit, with no check (unlike the conversion from text).
  friend AnsiString operator+(const AnsiString& L, const AnsiString& R);
  // A byte (or char, or WideChar: the low 8 bits).
  template <ByteSource T>
  friend AnsiString operator+(const AnsiString& L, T R) {
    return L + AnsiChar(R);
  }
  friend AnsiString operator+(const AnsiString& L, AnsiChar R);
  friend AnsiString operator+(const UnicodeString& L, const AnsiString& R);
  friend AnsiString operator+(const AnsiString& L, const UnicodeString& R);
  // S += X gives S the bytes of S + X. An array no other string or cursor holds grows in
  // place, with room to spare, so building a string one byte at a time costs amortised
  // constant time per byte; a shared array is left as it is and S gets a new one, exactly as
  // S = S + X would do.
  AnsiString& operator+=(const AnsiString& R);
  AnsiString& operator+=(AnsiChar R) {
    // Building text a byte at a time lands here: an array of this string alone with room
    // left takes the byte in place of its trailing 0 and a new 0 after it, without a call.
    // The new 0 goes in first: a byte store may alias anything, so after it the array's
    // size would be read again.
    if (TKVBytesArray* Array = FData.get();
        Array && Array->size() < Array->capacity() && FData.use_count() == 1) {
      Array->push_back(0);
      Array->data()[Array->size() - 2] = R.FData;
      return *this;
    }
    const Byte B = R.FData;  // by value: the fast path above keeps R out of memory
    Append(&B, 1);
    return *this;
  }
  template <ByteSource T>
  AnsiString& operator+=(T R) {
    return *this += AnsiChar(R);
  }
  // L with the first occurrence of R removed; L itself when R is empty or absent.
  friend AnsiString operator-(const AnsiString& L, const AnsiString& R);

  friend bool operator==(const AnsiString& L, const AnsiString& R) noexcept;
  // Plain byte-wise lexicographic order of unsigned bytes; a prefix sorts first.
  friend std::strong_ordering operator<=>(const AnsiString& L, const AnsiString& R) noexcept;

  // For GoogleTest: prints the bytes as AsStringValues does.
  friend void PrintTo(const AnsiString& S, std::ostream* Out);

 private:
  // Makes the array hold exactly N bytes plus the trailing 0, copying it first when shared.
  Byte* Resize(int N);
  // Adds Count bytes from Bytes at the end (see operator+=).
  void Append(const Byte* Bytes, int Count);

  std::shared_ptr<TKVBytesArray> FData;

  friend class PAnsiChar;
};

// A C string literal and a byte character join as byte text (instead of pointer arithmetic).
AnsiString operator+(const char* L, AnsiChar R);
AnsiString operator+(AnsiChar L, const char* R);

// Always empty; where an empty byte string is wanted by reference.
inline const AnsiString NullAnsiString;

// 1-based position of the first occurrence of Sub in S, bytes compared exactly; 0 when Sub is
// empty or absent.
int Pos(const AnsiString& Sub, const AnsiString& S);

}  // namespace Bytewell

template <>
struct std::hash<Bytewell::AnsiString> {
  std::size_t operator()(const Bytewell::AnsiString& S) const noexcept {
    return std::hash<std::string_view>()(S.View());
  }
};
