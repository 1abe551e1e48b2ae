#include "Sharevault/DbFileSet.h"

#include <algorithm>
#include <string_view>

#include "Platform/FileServices.h"

namespace Sharevault {
namespace {

using Platform::UnicodeString;
using Text = std::u16string_view;

char16_t Fold(char16_t C) {
  return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - (u'a' - u'A')) : C;
}

bool SameFolded(Text A, Text B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    if (Fold(A[I]) != Fold(B[I])) return false;
  }
  return true;
}

// Takes Prefix off the front of Rest when it is there (any letter case).
bool Take(Text& Rest, Text Prefix) {
  if (Rest.size() < Prefix.size() || !SameFolded(Rest.substr(0, Prefix.size()), Prefix)) {
    return false;
  }
  Rest.remove_prefix(Prefix.size());
  return true;
}

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

bool AllDigits(Text S) { return !S.empty() && std::all_of(S.begin(), S.end(), IsDigit); }

std::optional<TIndexRef> SlotOf(char16_t C) {
  C = Fold(C);
  if (C >= u'0' && C <= u'9') return static_cast<TIndexRef>(C - u'0');
  if (C >= u'A' && C <= u'Z') return static_cast<TIndexRef>(idxA + (C - u'A'));
  return std::nullopt;
}

// ".VXn" at the front of Rest: its slot, taken off.
std::optional<TIndexRef> TakeIndexExtension(Text& Rest) {
  Text Probe = Rest;
  if (!Take(Probe, u".VX") || Probe.empty()) return std::nullopt;
  const std::optional<TIndexRef> Slot = SlotOf(Probe.front());
  if (Slot) Rest = Probe.substr(1);
  return Slot;
}

std::optional<TDbFile> Role(TDbFileRole R, TIndexRef Slot = idx0) {
  TDbFile File;
  File.Role = R;
  File.Slot = Slot;
  return File;
}

// A rolled log's stamp: month, day, seconds and milliseconds, 9 digits.
constexpr std::size_t RolledLogDigits = 9;

// The hidden new list of an index file: "." + base + ".VXn.new".
std::optional<TDbFile> HiddenFileOf(Text Base, Text Rest) {
  if (!Take(Rest, u".") || !Take(Rest, Base)) return std::nullopt;
  const std::optional<TIndexRef> Slot = TakeIndexExtension(Rest);
  if (Slot && SameFolded(Rest, u".new")) return Role(TDbFileRole::IndexWrite, *Slot);
  return std::nullopt;
}

}  // namespace

std::optional<TDbFile> DbFileOf(const UnicodeString& Base, const UnicodeString& FileName) {
  if (Base.empty()) return std::nullopt;
  Text Rest = FileName;
  if (!Take(Rest, Base)) return HiddenFileOf(Base, FileName);
  if (SameFolded(Rest, u".VDB")) return Role(TDbFileRole::Data);
  if (SameFolded(Rest, u".VIX")) return Role(TDbFileRole::PrimeIndex);
  if (SameFolded(Rest, u".VIL")) return Role(TDbFileRole::Lock);
  if (SameFolded(Rest, u".vbx")) return Role(TDbFileRole::SetAsideIndex);
  if (SameFolded(Rest, u".vip")) return Role(TDbFileRole::SavedIndex);
  if (SameFolded(Rest, u".VIB")) return Role(TDbFileRole::HeldIndex);
  if (SameFolded(Rest, u".log")) return Role(TDbFileRole::Log);
  if (SameFolded(Rest, u".VDB.partial")) return Role(TDbFileRole::PackScratch);
  if (const std::optional<TIndexRef> Slot = TakeIndexExtension(Rest)) {
    // ".VXn" then nothing, or the temporary name of a first index file.
    if (Rest.empty()) return Role(TDbFileRole::SupIndex, *Slot);
    if (!Take(Rest, u".") || Rest.size() < 4 ||
        !SameFolded(Rest.substr(Rest.size() - 4), u".new")) {
      return std::nullopt;
    }
    const Text Numbers = Rest.substr(0, Rest.size() - 4);
    const std::size_t Dash = Numbers.find(u'-');
    if (Dash != Text::npos && AllDigits(Numbers.substr(0, Dash)) &&
        AllDigits(Numbers.substr(Dash + 1))) {
      return Role(TDbFileRole::IndexWrite, *Slot);
    }
    return std::nullopt;
  }
  // A moved lock file, or a rolled log.
  if (Rest.size() > 4 && AllDigits(Rest.substr(0, Rest.size() - 4))) {
    const Text Ext = Rest.substr(Rest.size() - 4);
    const std::size_t Digits = Rest.size() - 4;
    if (SameFolded(Ext, u".vib")) return Role(TDbFileRole::MovedLock);
    if (SameFolded(Ext, u".log") && Digits == RolledLogDigits) return Role(TDbFileRole::RolledLog);
  }
  return std::nullopt;
}

std::vector<TDbFile> DbFilesOnDisk(const UnicodeString& AnyName) {
  const UnicodeString Folder = Platform::ExtractFilePath(AnyName);
  const UnicodeString Base = Platform::ExtractFileName(Platform::ChangeFileExt(AnyName, u""));
  if (Base.empty()) return {};
  const std::vector<Platform::TFileEntry> Entries =
      Platform::FindFiles((Folder.empty() ? UnicodeString(u"./") : Folder) + u"*");
  // The databases whose base names are longer ones starting with this one: a name that is one
  // of their files is theirs.
  std::vector<UnicodeString> Longer;
  for (const Platform::TFileEntry& Entry : Entries) {
    Text Rest = Entry.Name;
    if (Rest.size() <= 4 || !SameFolded(Rest.substr(Rest.size() - 4), u".VDB")) continue;
    Rest.remove_suffix(4);
    if (Rest.size() > Base.size() && Take(Rest, Base)) {
      Longer.push_back(Entry.Name.substr(0, Entry.Name.size() - 4));
    }
  }
  std::vector<TDbFile> Files;
  for (const Platform::TFileEntry& Entry : Entries) {
    std::optional<TDbFile> File = DbFileOf(Base, Entry.Name);
    if (!File) continue;
    const bool Theirs = std::any_of(Longer.begin(), Longer.end(), [&](const UnicodeString& Other) {
      return DbFileOf(Other, Entry.Name).has_value();
    });
    if (Theirs) continue;
    File->Name = Folder + Entry.Name;
    Files.push_back(std::move(*File));
  }
  return Files;
}

bool DbBaseNameFits(const UnicodeString& DataName) {
  const UnicodeString Base = Platform::ExtractFileName(Platform::ChangeFileExt(DataName, u""));
  return Platform::UnicodeToUtf8(Base).size() <= MaxDbBaseNameBytes;
}

}  // namespace Sharevault
