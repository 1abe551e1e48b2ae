/*
 * Byte, text and path helpers that build a std::string or a view over the caller's bytes and hand
 * it back, for the most part as an AnsiString. Both BytesToTextString overloads end in Render,
 * which caps the count and passes each byte to RenderByte. RelativePathBuild works off the
 * relative prefix itself and leaves the final join to ConcatToFullFileName. Null, empty or
 * out-of-range input gives an empty result or no action, while an oversized stream raises.
 */
#include "Sharevault/EngineUtils.h"

#include <cstring>
#include <vector>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/ProgramPath.h"
#include "Platform/SystemError.h"

#ifndef KV_PROJECT_VERSION
// Used only when the build does not define the version; GetFileVersion joins it into its text, so
// it must be a string literal.
#define KV_PROJECT_VERSION "0.0.0"
#endif

namespace Sharevault {
namespace {

// Most bytes a log rendering shows.
constexpr int RenderLimit = 1000;
// Most bytes ZeroFO clears: it is meant for index records, and a larger count is a mistake.
constexpr int ZeroLimit = 1000;

// The hex digits show the whole byte, but the caret form uses the low 7 bits: 141 (0x8D) has C =
// 13 and gives "<[8D](^M)>". Byte 0 gets no caret form, as C must be at least 1.
void RenderByte(std::uint8_t B, std::string& Out) {
  static const char Hex[] = "0123456789ABCDEF";
  if (B > 127) Out += '<';
  const std::uint8_t C = B > 127 ? B - 128 : B;
  if (C >= 32 && C <= 126) {
    Out += static_cast<char>(C);
  } else {
    Out += '[';
    Out += Hex[B >> 4];
    Out += Hex[B & 15];
    Out += ']';
    if (C >= 1 && C <= 31) {
      Out += "(^";
      Out += static_cast<char>(C + 64);
      Out += ')';
    }
  }
  if (B > 127) Out += '>';
}

AnsiString Render(const std::uint8_t* Bytes, int Count) {
  std::string Out;
  const int Shown = Count < RenderLimit ? Count : RenderLimit;
  for (int I = 0; I < Shown; ++I) RenderByte(Bytes[I], Out);
  return AnsiString(std::string_view(Out));
}

bool IsFullPath(std::string_view S) {
  return (!S.empty() && (S[0] == '/' || S[0] == '\\')) || (S.size() >= 2 && S[1] == ':');
}

bool StartsWith(std::string_view S, std::string_view Prefix) {
  return S.substr(0, Prefix.size()) == Prefix;
}

}  // namespace

AnsiString StreamAsString(Platform::TStream* Stream) {
  if (Stream == nullptr) return {};
  Stream->SetPosition(0);
  const std::int64_t Size = Stream->Size();
  // Checked before the buffer is allocated, so an oversized stream costs no memory.
  if (Size > StreamAsStringLimit) throw Platform::Exception("StreamAsString 30 Meg Limit");
  if (Size <= 0) return {};
  std::string Bytes(static_cast<std::size_t>(Size), '\0');
  const std::int64_t Got = Stream->Read(Bytes.data(), Size);
  // Read may deliver fewer bytes than Size; without the cut the result would end in the zero fill.
  Bytes.resize(static_cast<std::size_t>(Got > 0 ? Got : 0));
  return AnsiString(std::string_view(Bytes));
}

void StringAsStrm(const AnsiString& Text, Platform::TStream* Stream) {
  if (Stream == nullptr || Text.IsEmpty()) return;
  Stream->SetPosition(0);
  Stream->WriteBuffer(Text.Pointer(), Text.Length());
}

AnsiString StringFromBuffer(const void* Buffer, int HighIndex, int Start, int Count) {
  // Computed in 64 bits so that adding 1 to the largest int cannot overflow. HighIndex is the last
  // valid index: 256 with Start 250 leaves 7 bytes, even when Count asks for 10.
  std::int64_t N = static_cast<std::int64_t>(HighIndex) + 1 - Start;
  if (N > Count) N = Count;
  if (N < 1 || Buffer == nullptr || Start < 0) return {};
  return AnsiString(
      std::string_view(static_cast<const char*>(Buffer) + Start, static_cast<std::size_t>(N)));
}

AnsiString BytesToTextString(const AnsiString& Bytes) {
  try {
    return Render(Bytes.Pointer(), Bytes.Length());
  } catch (const std::exception& E) {
    return AnsiString("BytesToTextString Error::") + AnsiString(E.what());
  }
}

AnsiString BytesToTextString(const void* Buffer, int HighIndex) {
  if (Buffer == nullptr || HighIndex < 0) return {};
  try {
    return Render(static_cast<const std::uint8_t*>(Buffer), HighIndex + 1);
  } catch (const std::exception& E) {
    return AnsiString("BytesToTextString Error::") + AnsiString(E.what());
  }
}

AnsiString CopyNullStrToPascal(const char* Cursor, int Length) {
  if (Cursor == nullptr) return {};
  // The loop tests Length before it reads Cursor[N], so a buffer without a terminator is not read
  // past Length.
  std::size_t N = 0;
  while ((Length < 0 || N < static_cast<std::size_t>(Length)) && Cursor[N] != '\0') ++N;
  return AnsiString(std::string_view(Cursor, N));
}

AnsiString ConcatToFullFileName(const AnsiString& Folder, const AnsiString& Name) {
  const std::string_view F = Folder.View();
  const std::string_view N = Name.View();
  // Folder decides first: a backslash in it keeps "\", otherwise a "/" in it selects "/". Name
  // counts only when Folder has neither, as in "data" + "sub/x.VDB".
  char S = '\\';
  if (!F.empty() && F.find('\\') == std::string_view::npos) {
    if (F.find('/') != std::string_view::npos ||
        (!N.empty() && N.find('\\') == std::string_view::npos &&
         N.find('/') != std::string_view::npos)) {
      S = '/';
    }
  }
  if (F.empty()) return Name;
  if (N.empty()) return Folder;
  const bool NameStarts = N.front() == S;
  std::string Out(F);
  if (F.back() != S) {
    if (!NameStarts) Out += S;
    Out += N;
  } else {
    Out += NameStarts ? N.substr(1) : N;
  }
  return AnsiString(std::string_view(Out));
}

AnsiString RelativePathBuild(const AnsiString& Base, const AnsiString& Path) {
  std::string P(Path.View());
  // Position 1 is accepted because "../" contains "./" one byte in. In "x/./snap" the marker is at
  // 2, so that path comes back unchanged.
  auto FoundAtStart = [&P](std::string_view Marker) {
    const std::size_t At = P.find(Marker);
    return At == 0 || At == 1;
  };
  if (!FoundAtStart(".\\") && !FoundAtStart("./")) return Path;
  std::string B(Base.View());
  // A relative base is expanded first, so that each climb has real parent folders to remove.
  if (!IsFullPath(B)) {
    B = Platform::UnicodeToUtf8(Platform::ExpandFileName(Platform::Utf8ToUnicode(B)));
  }
  while (!B.empty() && (B.back() == '\\' || B.back() == '/')) B.pop_back();
  // Each leading "..", with its separator, removes the last folder of B: "/db/a/sub" with
  // "../../snap" goes to "/db/a", then "/db", leaving "snap". B becomes empty when it holds no
  // such separator.
  auto Climb = [&](std::string_view Up, char Separator) {
    while (StartsWith(P, Up)) {
      const std::size_t Cut = B.rfind(Separator);
      B = Cut == std::string::npos ? std::string() : B.substr(0, Cut);
      P.erase(0, 3);
    }
  };
  Climb("..\\", '\\');
  Climb("../", '/');
  if (StartsWith(P, ".\\") || StartsWith(P, "./")) P.erase(0, 2);
  return ConcatToFullFileName(AnsiString(std::string_view(B)), AnsiString(std::string_view(P)));
}

std::string LogSafeText(std::string_view Text, std::size_t MaxBytes) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string Out;
  for (const char C : Text) {
    // Where char is signed, a byte above 127 would be negative and pass for a control character.
    const auto Byte = static_cast<unsigned char>(C);
    const bool Control = Byte < 32 || Byte == 127;
    // The full width of the next piece is tested before it is added, and the first that does not
    // fit ends the text: "ab" and a line end with MaxBytes 5 give "ab", since 2 + 4 is over 5.
    if (Out.size() + (Control ? 4 : 1) > MaxBytes) break;
    if (Control) {
      Out += '[';
      Out += Hex[Byte >> 4];
      Out += Hex[Byte & 15];
      Out += ']';
    } else {
      Out += C;
    }
  }
  return Out;
}

bool ChangeFileDate(const AnsiString& FileName, Platform::TDateTime Date) {
  const Platform::UnicodeString Name = Platform::Utf8ToUnicode(FileName.View());
  if (!Platform::FileExists(Name)) return false;
  try {
    return Platform::FileSetDate(Name, Platform::DateTimeToFileDate(Date));
  } catch (...) {
    return false;
  }
}

void ZeroFO(void* Buffer, int Length) {
  // A length over the limit clears nothing at all, not the first 1000 bytes.
  if (Buffer != nullptr && Length > 0 && Length <= ZeroLimit) {
    std::memset(Buffer, 0, static_cast<std::size_t>(Length));
  }
}

AnsiString WindowsErrorString(int Code) {
  return AnsiString(std::string_view(Platform::SystemErrorText(Code)));
}

AnsiString GetFileVersion() {
  const std::string Path = Platform::UnicodeToUtf8(Platform::ProgramPath());
  return AnsiString(
      std::string_view(" Software ::<" + Path + "> File Version::" + KV_PROJECT_VERSION));
}

}  // namespace Sharevault
