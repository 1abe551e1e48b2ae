// The supplementary-index tabs and the parser of their lines.

#include <algorithm>
#include <string>

#include "Glyphkit/UnicodePacking.h"
#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/FileServices.h"
#include "Platform/PlatformText.h"
#include "Sharevault/DbFileSet.h"
#include "Sharevault/DbNames.h"
#include "Stowbench/StowbenchReading.h"
#include "Stowbench/StowbenchTexts.h"
#include "Stowbench/TStowbenchReader.h"
#include "Textloom/Fields.h"
#include "Textloom/WidenBytes.h"

namespace Stowbench {
namespace {

constexpr std::uint16_t IndexStartMarker = 11113;
constexpr std::uint16_t IndexEndMarker = 11114;
// Keys are padded to this many characters so that the object numbers line up.
constexpr std::size_t KeyColumn = 26;

// A whole index file in memory (at most 65535 keys of 255 bytes): reads past its end give 0.
class TIndexBytes {
 public:
  explicit TIndexBytes(const std::string& Bytes) : FBytes(Bytes) {}
  std::uint64_t Take(std::size_t Count) {
    std::uint64_t Value = 0;
    for (std::size_t I = 0; I < Count; ++I) Value |= static_cast<std::uint64_t>(Byte(I)) << (8 * I);
    FPosition += Count;
    return Value;
  }
  std::string Bytes(std::size_t Count) {
    std::string Result;
    if (FPosition < FBytes.size()) Result = FBytes.substr(FPosition, Count);
    FPosition += Count;
    return Result;
  }

 private:
  std::uint8_t Byte(std::size_t I) const {
    return FPosition + I < FBytes.size() ? static_cast<std::uint8_t>(FBytes[FPosition + I]) : 0;
  }
  const std::string& FBytes;
  std::size_t FPosition = 0;
};

UnicodeString KeyText(const std::string& Key) {
  UnicodeString Text = Key.find('\0') != std::string::npos
                           ? Glyphkit::AnsiAsUnicode(AnsiString(std::string_view(Key)))
                           : Textloom::WidenBytes(Key);
  if (Key.size() < KeyColumn && Text.size() < KeyColumn) Text.resize(KeyColumn, u' ');
  return Text;
}

}  // namespace

void TStowbenchReader::LoadSecIndexTabs() {
  // The supplementary index files as the engine knows a database's files, in name order: a
  // side file or a first index file a killed writer left is none of them.
  const UnicodeString DataFile = Sharevault::ToPlatformName(FDBFileName) + u".VDB";
  for (const Sharevault::TDbFile& File : Sharevault::DbFilesOnDisk(DataFile)) {
    if (File.Role != Sharevault::TDbFileRole::SupIndex) continue;
    FSecIndexTabs.push_back({Platform::ExtractFileExt(File.Name), {}});
    FSecIndexTabs.back().Lines = LoadSecIndexFile(Sharevault::FromPlatformName(File.Name));
  }
}

TLines TStowbenchReader::LoadSecIndexFile(const AnsiString& FileName) {
  std::string Bytes;
  {
    Platform::TFileStream File(Sharevault::ToPlatformName(FileName),
                               Platform::fmOpenRead | Platform::fmShareDenyNone);
    Bytes.resize(static_cast<std::size_t>(File.Size()));
    Sharevault::TFileStreamReader Reader(File);
    Bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(
        0, Reader.ReadAt(0, Bytes.data(), static_cast<std::int64_t>(Bytes.size())))));
  }
  if (Bytes.empty()) return {};
  const std::size_t Size = Bytes.size();
  TIndexBytes In(Bytes);
  const auto Start = static_cast<std::uint16_t>(In.Take(2));
  if (Start != IndexStartMarker) {
    throw Keepsake::EInvalidPersistentFileAction("Mis Constructed Ansistring Start Reg No= " +
                                                 std::to_string(Start));
  }
  const auto Count = static_cast<std::uint16_t>(In.Take(2));
  TLines Lines;
  // An entry takes at least 5 bytes: a count beyond what the file holds lists no phantoms.
  Lines.reserve(std::min<std::size_t>(Count, Size / 5));
  for (std::uint32_t I = 0; I < Count; ++I) {
    const auto Length = static_cast<std::size_t>(In.Take(1));
    const std::string Key = In.Bytes(Length);
    const auto ObjectNo = static_cast<std::int32_t>(In.Take(4));
    Lines.push_back(KeyText(Key) + u" :: " + Num(ObjectNo));
  }
  const auto End = static_cast<std::uint16_t>(In.Take(2));
  if (End != IndexEndMarker) {
    throw Keepsake::EInvalidPersistentFileAction("Mis Constructed Ansistring End Reg No= " +
                                                 std::to_string(End));
  }
  std::stable_sort(Lines.begin(), Lines.end(), [](const UnicodeString& A, const UnicodeString& B) {
    return Platform::CompareText(A, B) < 0;
  });
  return Lines;
}

std::optional<TSecIndexPick> ParseSecIndexLine(const UnicodeString& Text, std::int64_t Caret) {
  const std::size_t From = static_cast<std::size_t>(
      std::clamp<std::int64_t>(Caret, 0, static_cast<std::int64_t>(Text.size())));
  if (Text.find(u':', From) == UnicodeString::npos) return std::nullopt;
  Textloom::PWideChar P = Text.c_str() + From;
  TSecIndexPick Pick;
  Pick.Key = Platform::Trim(Textloom::FieldSep(P, u':'));
  // A key holding ":" was cut at its first one; its parts run up to the " :: " before the
  // number.
  while (P && *P != 0 && *P != u':') {
    Pick.Key += u":" + Platform::Trim(Textloom::FieldSep(P, u':'));
  }
  if (!P || *P == 0) return Pick;
  ++P;
  UnicodeString Number;
  while (*P != 0 && *P != u'\r' && *P != u'\n') Number += *P++;
  Pick.ObjectNo = Platform::StrToIntDef(Platform::Trim(Number), -1);
  return Pick;
}

}  // namespace Stowbench
