#include "Bytewell/AnsiString.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "Bytewell/CopyMemory.h"
#include "Bytewell/PAnsiChar.h"
#include "Platform/Exception.h"

namespace Bytewell {

namespace {

bool IsBlankByte(Byte B) { return B <= 32 || (B >= 127 && B <= 160); }

// A string of L's bytes followed by Count bytes from Right (which may lie inside L's array:
// both are read before L's array could go away, since Result is a fresh array).
AnsiString Join(const AnsiString& L, const Byte* Right, int Count) {
  AnsiString Result;
  const int LeftLength = L.GetLength();
  Result.SetStrLength(LeftLength + Count);
  if (LeftLength > 0) std::memcpy(Result.Pointer(), L.Pointer(), LeftLength);
  if (Count > 0) std::memcpy(Result.Pointer() + LeftLength, Right, Count);
  return Result;
}

AnsiString LowBytesOf(const UnicodeString& Text) {
  AnsiString Result;
  Result.SetStrLength(static_cast<int>(Text.size()));
  Byte* P = Result.Pointer();
  for (WideChar C : Text) *P++ = static_cast<Byte>(C);
  return Result;
}

}  // namespace

AnsiString::AnsiString(const char* Text) {
  if (Text == nullptr) return;
  const std::size_t Count = std::strlen(Text);
  if (Count == 0) return;
  std::memcpy(Resize(static_cast<int>(Count)), Text, Count);
}

AnsiString::AnsiString(std::initializer_list<Byte> Bytes) {
  if (Bytes.size() == 0) return;
  std::copy(Bytes.begin(), Bytes.end(), Resize(static_cast<int>(Bytes.size())));
}

AnsiString::AnsiString(std::string_view Bytes) {
  if (Bytes.empty()) return;
  std::memcpy(Resize(static_cast<int>(Bytes.size())), Bytes.data(), Bytes.size());
}

AnsiString::AnsiString(const UnicodeString& Text) { CompressedUnicode(Text); }

AnsiString::AnsiString(AnsiChar C) { *Resize(1) = C.FData; }

AnsiString::AnsiString(const PAnsiChar& P) : AnsiString(P.AStrPas()) {}

Byte* AnsiString::Resize(int N) {
  if (N < 1) {
    FData.reset();
    return nullptr;
  }
  const std::size_t Size = static_cast<std::size_t>(N) + 1;
  if (FData && FData.use_count() == 1) {
    FData->resize(Size, 0);
  } else {
    auto Own = std::make_shared<TKVBytesArray>(Size, Byte{0});
    if (FData) {
      const std::size_t Keep = std::min(FData->size() - 1, static_cast<std::size_t>(N));
      std::copy_n(FData->begin(), Keep, Own->begin());
    }
    FData = std::move(Own);
  }
  (*FData)[N] = 0;
  return FData->data();
}

void AnsiString::SetStrLength(int N) { Resize(N); }

AnsiChar AnsiString::GetData(int Index) const noexcept {
  if (Index < 0 || Index >= GetLength()) return AnsiChar();
  AnsiChar Result((*FData)[Index]);
  Result.FPtr = FData->data() + Index;
  return Result;
}

void AnsiString::SetData(int Index, AnsiChar C) noexcept {
  if (Index < 0 || Index >= GetLength()) return;
  (*FData)[Index] = C.FData;
}

void AnsiString::Delete(int Index, int Count) {
  const int Length = GetLength();
  if (Index < 0 || Index >= Length || Count < 1) return;
  if (static_cast<std::int64_t>(Index) + Count > Length) Count = Length - Index;
  // The bytes move inside the array, so the array must be this string's own first: moving
  // them in a shared array would leave every other holder its old length over shifted bytes.
  UniqueString();
  Byte* Bytes = FData->data();
  std::memmove(Bytes + Index, Bytes + Index + Count, Length - Index - Count);
  SetStrLength(Length - Count);
}

void AnsiString::CompressedUnicode(const UnicodeString& Text) {
  // Every unit is tested before any byte is stored: text that byte text cannot hold becomes
  // empty instead of a string with a wrong byte in it.
  for (WideChar C : Text) {
    if (C > 255) {
      SetStrLength(0);
      return;
    }
  }
  *this = LowBytesOf(Text);
}

UnicodeString AnsiString::UnCompressedToUnicode() const {
  UnicodeString Result;
  const int Length = GetLength();
  Result.resize(Length);
  for (int I = 0; I < Length; ++I) Result[I] = (*FData)[I];
  return Result;
}

void AnsiString::UnicodeAsAnsi(const UnicodeString& Text) {
  const auto Count = static_cast<std::uint32_t>(Text.size() * 2);
  // Byte by byte, low byte first, whatever the machine's own order.
  TKVBytesArray Raw(Count);
  for (std::size_t I = 0; I < Text.size(); ++I) {
    Raw[2 * I] = static_cast<Byte>(Text[I] & 0xFF);
    Raw[2 * I + 1] = static_cast<Byte>(Text[I] >> 8);
  }
  AnsiString Result;
  Result.SetStrLength(static_cast<int>(Count));
  CopyMemory(Result.Pointer(), Raw.data(), Count);
  *this = std::move(Result);
}

UnicodeString AnsiString::RecoverFullUnicode() const {
  const int Length = GetLength();
  // The whole string is the copy, so the limit applies to its full byte count.
  TKVBytesArray Raw(static_cast<std::size_t>(Length));
  CopyMemory(Raw.data(), Pointer(), static_cast<std::uint32_t>(Length));
  UnicodeString Result(static_cast<std::size_t>(Length / 2), u'\0');
  for (std::size_t I = 0; I < Result.size(); ++I) {
    Result[I] = static_cast<WideChar>(Raw[2 * I] | (Raw[2 * I + 1] << 8));
  }
  return Result;
}

AnsiString AnsiString::UpperCase() const {
  AnsiString Result(View());
  for (int I = 0; I < Result.GetLength(); ++I) {
    Byte& B = (*Result.FData)[I];
    if (B >= 'a' && B <= 'z') B -= 32;
  }
  return Result;
}

AnsiString AnsiString::LowerCase() const {
  AnsiString Result(View());
  for (int I = 0; I < Result.GetLength(); ++I) {
    Byte& B = (*Result.FData)[I];
    if (B >= 'A' && B <= 'Z') B += 32;
  }
  return Result;
}

void AnsiString::UniqueString() { Resize(GetLength()); }

UnicodeString AnsiString::AsStringValues() const noexcept {
  try {
    static constexpr char16_t HexDigits[] = u"0123456789ABCDEF";
    UnicodeString Result;
    const int Count = std::min(GetLength(), 1000);
    for (int I = 0; I < Count; ++I) {
      const Byte B = (*FData)[I];
      const Byte C = B > 127 ? B - 128 : B;
      if (B > 127) Result += u'<';
      if (C >= 32 && C <= 126) {
        Result += static_cast<WideChar>(C);
      } else {
        Result += u'[';
        Result += HexDigits[B >> 4];
        Result += HexDigits[B & 15];
        Result += u']';
        if (C >= 1 && C <= 31) {
          Result += u"(^";
          Result += static_cast<WideChar>(C + 64);
          Result += u')';
        }
      }
      if (B > 127) Result += u'>';
    }
    return Result;
  } catch (const std::exception& E) {
    try {
      return u"AsStringValues Error::" + Platform::Utf8ToUnicode(E.what());
    } catch (...) {
      return UnicodeString();
    }
  }
}

bool AnsiString::IsBlank() const noexcept {
  for (int I = 0; I < GetLength(); ++I) {
    if (!IsBlankByte((*FData)[I])) return false;
  }
  return true;
}

Byte* AnsiString::OffsetPointer(int Offset) const noexcept {
  if (Offset < 0 || Offset >= GetLength()) return nullptr;
  return FData->data() + Offset;
}

Byte* AnsiString::AnsiLastChar() const noexcept {
  if (!FData) return nullptr;
  void* Zero = std::memchr(FData->data(), 0, GetLength());
  return static_cast<Byte*>(Zero);
}

void AnsiString::CopyBytesFromMemory(const void* Source, int Count) {
  SetStrLength(Count);
  // A negative count reaches the bounded copy as its unsigned value and raises there, after
  // the string has become empty.
  CopyMemory(Pointer(), Source, static_cast<std::uint32_t>(Count));
}

int AnsiString::CopyBytesToMemory(void* Dest, int Count, int Offset) const {
  const int Length = GetLength();
  if (Offset < 0 || Offset > Length) return -1;
  int Available = Length - Offset;
  if (Count >= 1 && Count < Available) Available = Count;
  if (Available > 0) CopyMemory(Dest, Pointer() + Offset, static_cast<std::uint32_t>(Available));
  return Available;
}

std::string_view AnsiString::View() const noexcept {
  if (!FData) return {};
  return std::string_view(reinterpret_cast<const char*>(FData->data()), FData->size() - 1);
}

const char* AnsiString::CStr() const noexcept {
  return FData ? reinterpret_cast<const char*>(FData->data()) : "";
}

AnsiString operator+(const AnsiString& L, const AnsiString& R) {
  // R may share L's array (S + S): Join reads it before anything is released.
  const AnsiString Hold(R);
  return Join(L, Hold.Pointer(), Hold.GetLength());
}

AnsiString operator+(const AnsiString& L, AnsiChar R) { return Join(L, &R.FData, 1); }

void AnsiString::Append(const Byte* Bytes, int Count) {
  if (Count < 1) return;
  const int Old = GetLength();
  // Resize copies a shared array into a new one and leaves the other holders theirs; an
  // array of this string alone grows in place, and std::vector grows its capacity
  // geometrically, which is what makes appending one byte at a time linear overall.
  Byte* Own = Resize(Old + Count);
  std::memcpy(Own + Old, Bytes, static_cast<std::size_t>(Count));
}

AnsiString& AnsiString::operator+=(const AnsiString& R) {
  // R may be this string (S += S): the held share makes the array count as shared, so Resize
  // gives this string a new array and Hold's bytes stay where they are while they are read.
  const AnsiString Hold(R);
  Append(Hold.Pointer(), Hold.GetLength());
  return *this;
}

AnsiString operator+(const UnicodeString& L, const AnsiString& R) {
  const AnsiString Left = LowBytesOf(L);
  return Join(Left, R.Pointer(), R.GetLength());
}

AnsiString operator+(const AnsiString& L, const UnicodeString& R) {
  const AnsiString Right = LowBytesOf(R);
  return Join(L, Right.Pointer(), Right.GetLength());
}

AnsiString operator+(const char* L, AnsiChar R) { return AnsiString(L) + R; }

AnsiString operator+(AnsiChar L, const char* R) { return AnsiString(L) + AnsiString(R); }

AnsiString operator-(const AnsiString& L, const AnsiString& R) {
  const int P = Pos(R, L);
  if (P < 1) return L;
  AnsiString Result(L);
  Result.UniqueString();
  Result.Delete(P - 1, R.GetLength());
  return Result;
}

bool operator==(const AnsiString& L, const AnsiString& R) noexcept { return L.View() == R.View(); }

std::strong_ordering operator<=>(const AnsiString& L, const AnsiString& R) noexcept {
  // string_view compares char, which may be signed; bytes order as unsigned values.
  const std::string_view A = L.View();
  const std::string_view B = R.View();
  const std::size_t Common = std::min(A.size(), B.size());
  if (Common > 0) {
    const int C = std::memcmp(A.data(), B.data(), Common);
    if (C != 0) return C < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return A.size() <=> B.size();
}

void PrintTo(const AnsiString& S, std::ostream* Out) {
  *Out << '"' << Platform::UnicodeToUtf8(S.AsStringValues()) << '"';
}

int Pos(const AnsiString& Sub, const AnsiString& S) {
  if (Sub.IsEmpty()) return 0;
  const std::size_t At = S.View().find(Sub.View());
  return At == std::string_view::npos ? 0 : static_cast<int>(At) + 1;
}

}  // namespace Bytewell
