// The names of a database's files, and the supplementary index slot of a file extension.

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Sharevault/DbFileSet.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

namespace {

TIndexRef SlotOfChar(char C) {
  if (C >= '0' && C <= '9') return static_cast<TIndexRef>(C - '0');
  if (C >= 'A' && C <= 'Z') return static_cast<TIndexRef>(idxA + (C - 'A'));
  if (C >= 'a' && C <= 'z') return static_cast<TIndexRef>(idxA + (C - 'a'));
  return idx0;
}

Platform::UnicodeString UpperAscii(Platform::UnicodeString S) {
  for (char16_t& C : S) {
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - (u'a' - u'A'));
  }
  return S;
}

}  // namespace

// The supplementary index slot of an extension ("VX7" or ".VX7"); any other length raises
// Platform::Exception "SupIndxFrmExt::" + extension.
TIndexRef TKVMultiUserDBObjectFile::SupIndxFrmExt(const AnsiString& AExt) {
  const std::string_view Ext = AExt.View();
  if (Ext.size() == 3) return SlotOfChar(Ext[2]);
  if (Ext.size() == 4) return Ext[0] == '.' ? SlotOfChar(Ext[3]) : idx0;
  throw Platform::Exception("SupIndxFrmExt::" + AExt.ToStdString());
}

AnsiString TKVMultiUserDBObjectFile::IndexExtentionClass(TIndexRef AIndexRef) {
  const int Slot = static_cast<int>(AIndexRef);
  const char C = Slot < 10 ? static_cast<char>('0' + Slot) : static_cast<char>('A' + Slot - 10);
  return AnsiString(".VX") + AnsiString(C);
}

void TKVMultiUserDBObjectFile::AllFileNames(Keepsake::TStrmArrayOfStrings& AAllNames) {
  AAllNames.clear();
  if (FRemoteFile) return;
  // No supplementary index is declared in this database object: the names come from disk.
  AllFileNamesGeneral(AAllNames);
}

void TKVMultiUserDBObjectFile::AllFileNamesGeneral(Keepsake::TStrmArrayOfStrings& AAllNames) {
  AAllNames.clear();
  const Platform::UnicodeString IndexName = ToPlatformName(FPrimeIndex.FileName());
  const AnsiString DataName = FromPlatformName(Platform::ChangeFileExt(IndexName, u".VDB"));
  if (FPrimeIndex.FileName().IsEmpty() || !DbFileExists(DataName)) return;
  AAllNames.push_back(ResolveDbFile(DataName));
  AAllNames.push_back(FFileObjectLockName);
  AAllNames.push_back(FPrimeIndex.FileName());

  const Platform::UnicodeString Folder = Platform::ExtractFilePath(IndexName);
  // The supplementary index files themselves: a new list an index change is writing is no file
  // of the database yet.
  std::size_t Indexes = 0;
  for (const TDbFile& File : DbFilesOnDisk(IndexName)) {
    if (File.Role != TDbFileRole::SupIndex) continue;
    AAllNames.push_back(FromPlatformName(File.Name));
    ++Indexes;
  }
  if (Indexes == 0) AAllNames.push_back(AnsiString());

  const Platform::UnicodeString UpperLog =
      Folder + UpperAscii(Platform::ExtractFileName(Platform::ChangeFileExt(IndexName, u".log")));
  const AnsiString Log = ExistingDbFile(FromPlatformName(UpperLog));
  if (!Log.IsEmpty()) AAllNames.push_back(Log);
  if (!FLog.FileName().IsEmpty() &&
      UpperAscii(ToPlatformName(FLog.FileName())) != UpperAscii(ToPlatformName(Log))) {
    AAllNames.push_back(FLog.FileName());
  }
}

}  // namespace Sharevault
