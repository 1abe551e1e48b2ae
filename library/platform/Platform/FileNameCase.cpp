/*
 * Tries the name as spelt, and only on a miss lists the folder and compares names with ASCII
 * letters folded.
 */
#include "Platform/FileNameCase.h"

#include "Platform/FileServices.h"

namespace Platform {
namespace {

// Lowers a to z by 32, so 'b' (98) becomes 'B' (66); other characters, accented letters included,
// must match exactly.
char16_t FoldAscii(char16_t C) { return C >= u'a' && C <= u'z' ? C - (u'a' - u'A') : C; }

bool SameNameFolded(const UnicodeString& A, const UnicodeString& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    if (FoldAscii(A[I]) != FoldAscii(B[I])) return false;
  }
  return true;
}

}  // namespace

UnicodeString FindExistingFileName(const UnicodeString& FileName) {
  if (FileName.empty()) return {};
  if (FileExists(FileName)) return FileName;
  const UnicodeString Folder = ExtractFilePath(FileName);
  const UnicodeString Name = ExtractFileName(FileName);
  if (Name.empty()) return {};
  // Only the listing uses "./"; the result is built from Folder, so "base.vip" gives "Base.VIP"
  // without a "./" in front.
  const UnicodeString Listed = Folder.empty() ? UnicodeString(u"./") : Folder;
  for (const TFileEntry& Entry : FindFiles(Listed + u"*")) {
    if (!Entry.IsDirectory && SameNameFolded(Entry.Name, Name)) return Folder + Entry.Name;
  }
  return {};
}

UnicodeString ResolveFileName(const UnicodeString& FileName) {
  UnicodeString Found = FindExistingFileName(FileName);
  return Found.empty() ? FileName : Found;
}

}  // namespace Platform
