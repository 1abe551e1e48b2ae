/*
 * Decides by name alone which files in a folder belong to a database, and in what role. The
 * classifier strips the base name off the front of a file name and matches what remains against
 * the known endings, with small helpers that consume a text view piece by piece. The folder
 * listing runs that classifier over each entry, then drops names that a database with a longer
 * base name also claims. The writability check builds on that listing, so the erase, the restore
 * and this check share one idea of what a database consists of.
 */
#include "Sharevault/DbFileSet.h"

#include <algorithm>
#include <string_view>

#include "Platform/FileServices.h"
#include "Platform/WriteAccess.h"

namespace Sharevault {
namespace {

using Platform::UnicodeString;
using TFsName = std::u16string_view;

// Folds ASCII letters only; any other character, accented letters included, must match exactly.
char16_t FsFold(char16_t C) {
  return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - (u'a' - u'A')) : C;
}

bool FsSame(TFsName A, TFsName B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    if (FsFold(A[I]) != FsFold(B[I])) return false;
  }
  return true;
}

// Takes Prefix off the front of Rest when it is there (any letter case).
bool FsTake(TFsName& Rest, TFsName Prefix) {
  if (Rest.size() < Prefix.size() || !FsSame(Rest.substr(0, Prefix.size()), Prefix)) {
    return false;
  }
  Rest.remove_prefix(Prefix.size());
  return true;
}

bool FsIsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// The empty test is needed because all_of is true for an empty range, which would let a name with
// no digits pass.
bool FsAllDigits(TFsName S) { return !S.empty() && std::all_of(S.begin(), S.end(), FsIsDigit); }

std::optional<TIndexRef> FsSlotOf(char16_t C) {
  C = FsFold(C);
  if (C >= u'0' && C <= u'9') return static_cast<TIndexRef>(C - u'0');
  if (C >= u'A' && C <= u'Z') return static_cast<TIndexRef>(idxA + (C - u'A'));
  return std::nullopt;
}

// ".VXn" at the front of Rest: its slot, taken off.
std::optional<TIndexRef> FsTakeIndexExtension(TFsName& Rest) {
  // Works on a copy so that Rest stays whole when no slot follows; DbFileOf goes on testing the
  // same Rest afterwards.
  TFsName Probe = Rest;
  if (!FsTake(Probe, u".VX") || Probe.empty()) return std::nullopt;
  const std::optional<TIndexRef> Slot = FsSlotOf(Probe.front());
  if (Slot) Rest = Probe.substr(1);
  return Slot;
}

std::optional<TDbFile> FsRole(TDbFileRole R, TIndexRef Slot = idx0) {
  TDbFile File;
  File.Role = R;
  File.Slot = Slot;
  return File;
}

// A rolled log's stamp: month, day, seconds and milliseconds, 9 digits.
constexpr std::size_t FsRolledLogDigits = 9;

// The hidden new list of an index file: "." + base + ".VXn.new".
std::optional<TDbFile> FsHiddenFileOf(TFsName Base, TFsName Rest) {
  if (!FsTake(Rest, u".") || !FsTake(Rest, Base)) return std::nullopt;
  const std::optional<TIndexRef> Slot = FsTakeIndexExtension(Rest);
  if (Slot && FsSame(Rest, u".new")) return FsRole(TDbFileRole::IndexWrite, *Slot);
  return std::nullopt;
}

}  // namespace

// Leaves Name unset, which DbFilesOnDisk fills in. With base "db", "DB.vx7" leaves ".vx7" and
// gives SupIndex with slot 7.
std::optional<TDbFile> DbFileOf(const UnicodeString& Base, const UnicodeString& FileName) {
  if (Base.empty()) return std::nullopt;
  TFsName Rest = FileName;
  if (!FsTake(Rest, Base)) return FsHiddenFileOf(Base, FileName);
  if (FsSame(Rest, u".VDB")) return FsRole(TDbFileRole::Data);
  if (FsSame(Rest, u".VIX")) return FsRole(TDbFileRole::PrimeIndex);
  if (FsSame(Rest, u".VIL")) return FsRole(TDbFileRole::Lock);
  if (FsSame(Rest, u".vbx")) return FsRole(TDbFileRole::SetAsideIndex);
  // A later copy set aside beside an earlier one: ".vbx2" to ".vbx999".
  if (TFsName Number = Rest; FsTake(Number, u".vbx") && Number.size() <= 3 && FsAllDigits(Number) &&
                             Number.front() != u'0' && Number != u"1") {
    // ".vbx2" and ".vbx17" get here; ".vbx1", ".vbx02" and ".vbx1000" match nothing further down
    // either and end as no file of the database.
    return FsRole(TDbFileRole::SetAsideIndex);
  }
  if (FsSame(Rest, u".vip")) return FsRole(TDbFileRole::SavedIndex);
  if (FsSame(Rest, u".VIB")) return FsRole(TDbFileRole::HeldIndex);
  if (FsSame(Rest, u".log")) return FsRole(TDbFileRole::Log);
  if (FsSame(Rest, u".VDB.partial")) return FsRole(TDbFileRole::PackScratch);
  if (const std::optional<TIndexRef> Slot = FsTakeIndexExtension(Rest)) {
    // ".VXn" then nothing, or the temporary name of a first index file.
    if (Rest.empty()) return FsRole(TDbFileRole::SupIndex, *Slot);
    // The size test must precede the substr, whose start would otherwise wrap below zero.
    // ".VX3.12-34.new" arrives as ".12-34.new" and leaves "12-34" for the check on both sides of
    // the dash.
    if (!FsTake(Rest, u".") || Rest.size() < 4 || !FsSame(Rest.substr(Rest.size() - 4), u".new")) {
      return std::nullopt;
    }
    const TFsName Numbers = Rest.substr(0, Rest.size() - 4);
    const std::size_t Dash = Numbers.find(u'-');
    if (Dash != TFsName::npos && FsAllDigits(Numbers.substr(0, Dash)) &&
        FsAllDigits(Numbers.substr(Dash + 1))) {
      return FsRole(TDbFileRole::IndexWrite, *Slot);
    }
    return std::nullopt;
  }
  // A moved lock file, or a rolled log.
  if (Rest.size() > 4 && FsAllDigits(Rest.substr(0, Rest.size() - 4))) {
    const TFsName Ext = Rest.substr(Rest.size() - 4);
    const std::size_t Digits = Rest.size() - 4;
    if (FsSame(Ext, u".vib")) return FsRole(TDbFileRole::MovedLock);
    // A moved lock file may carry any number of digits, a rolled log exactly nine, so "db1.log" is
    // not a log of "db".
    if (FsSame(Ext, u".log") && Digits == FsRolledLogDigits) return FsRole(TDbFileRole::RolledLog);
  }
  return std::nullopt;
}

std::string WhyDbNotWritable(const UnicodeString& AnyName) {
  for (const TDbFile& File : DbFilesOnDisk(AnyName)) {
    if (File.Role != TDbFileRole::Data && File.Role != TDbFileRole::PrimeIndex &&
        File.Role != TDbFileRole::Lock && File.Role != TDbFileRole::SupIndex)
      continue;
    // The first file that gives a reason ends the search; the folder is asked only after these
    // files pass, and an empty result means no obstacle was found.
    if (std::string Why = Platform::WhyNotWritable(File.Name); !Why.empty()) return Why;
  }
  const UnicodeString Folder = Platform::ExtractFilePath(AnyName);
  return Platform::WhyNotWritable(Folder.empty() ? UnicodeString(u"./") : Folder);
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
    TFsName Rest = Entry.Name;
    // Skips a bare ".VDB", which has no base name, and keeps the subtraction from wrapping.
    if (Rest.size() <= 4 || !FsSame(Rest.substr(Rest.size() - 4), u".VDB")) continue;
    Rest.remove_suffix(4);
    if (Rest.size() > Base.size() && FsTake(Rest, Base)) {
      Longer.push_back(Entry.Name.substr(0, Entry.Name.size() - 4));
    }
  }
  std::vector<TDbFile> Files;
  for (const Platform::TFileEntry& Entry : Entries) {
    std::optional<TDbFile> File = DbFileOf(Base, Entry.Name);
    if (!File) continue;
    // With base "db", "db0.vib" reads as a moved lock file, but if "db0.VDB" exists it is that
    // database's HeldIndex file. Without this test, erasing "db" would delete it.
    const bool Theirs = std::any_of(Longer.begin(), Longer.end(), [&](const UnicodeString& Other) {
      return DbFileOf(Other, Entry.Name).has_value();
    });
    if (Theirs) continue;
    // Keeps the spelling found on disk, in the order the folder search gave; callers that need
    // another order sort the list themselves.
    File->Name = Folder + Entry.Name;
    Files.push_back(std::move(*File));
  }
  return Files;
}

bool DbBaseNameFits(const UnicodeString& DataName) {
  const UnicodeString Base = Platform::ExtractFileName(Platform::ChangeFileExt(DataName, u""));
  // The limit counts UTF-8 bytes, not characters: an accented letter such as "é" takes two.
  return Platform::UnicodeToUtf8(Base).size() <= MaxDbBaseNameBytes;
}

}  // namespace Sharevault
